#include "app/check.h"

#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/console.h"
#include "app/run_sequence.h"
#include "input/area_titles.h"
#include "input/conference.h"
#include "input/filebase_scan.h"
#include "input/input_files.h"
#include "input/record_layout.h"
#include "platform/cp437.h"
#include "platform/standard_output.h"
#include "stats/area_table.h"

namespace {

// One piece of output. The longest is a conference name of a whole record,
// three UTF-8 bytes for each of its characters.
char g_out[4 * kConferenceRecordSize];

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void say(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(g_out, sizeof g_out, format, arguments);
  va_end(arguments);
  standard_output_write(g_out);
}

// Code page 437 text from the board's files, shown as UTF-8 glyphs, every
// byte as one character, so that nothing in it can act on a terminal.
void say_cp437(std::string_view text) {
  size_t used = 0;
  for (const char c : text) {
    if (used + 4 > sizeof g_out) {
      g_out[used] = '\0';
      standard_output_write(g_out);
      used = 0;
    }
    used += cp437_to_utf8(static_cast<unsigned char>(c), g_out + used);
  }
  g_out[used] = '\0';
  standard_output_write(g_out);
}

// `text` in double quotes, so that its blanks can be seen.
void say_quoted(std::string_view text) {
  say("\"");
  say_cp437(text);
  say("\"");
}

int64_t conference_record_total() {
  const int64_t size = file_size(&g_run_files.conference_data);
  // A short last record still reads as a record, its missing bytes NUL.
  return (size + static_cast<int64_t>(kConferenceRecordSize) - 1) /
         static_cast<int64_t>(kConferenceRecordSize);
}

// An areas-file line without its line end.
std::string_view without_line_end(const char* line) {
  std::string_view text(line, std::strlen(line));
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// The first entry whose code is exactly `code` (four characters), or -1.
int entry_with_code(const char* code) {
  for (size_t i = 0; i < g_area_table.count; ++i) {
    if (std::memcmp(g_area_table.entries[i].code, code, kAreaCodeLength) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// `word` blank-filled to four characters, then one blank and `title`: how a
// line for a code shorter than four characters is written.
void say_line_as_it_should_be(std::string_view word, std::string_view title) {
  say("write it as \"");
  say_cp437(word);
  for (size_t i = word.size(); i < kAreaCodeLength; ++i) say(" ");
  say(" ");
  say_cp437(title);
  say("\"\n");
}

struct LastTitle {
  int line;       // the areas-file line that titled the entry last, or 0
  size_t length;  // of the title that line holds, before the cut
};

std::array<LastTitle, kMaxAreas> g_last_title;

// Goes through the areas file as load_area_titles does and warns about
// lines that do not title what they seem to. Returns how many warnings.
int warn_about_area_lines() {
  int warnings = 0;
  g_last_title.fill(LastTitle{0, 0});
  dos_text_rewind(&g_run_files.areas);
  char line[kAreasLineSize];
  int number = 1;  // of the line in the file, a long line counted once
  for (; dos_text_read_line(&g_run_files.areas, line, sizeof line);) {
    const int at = number;
    const std::string_view raw(line, std::strlen(line));
    if (!raw.empty() && raw.back() == '\n') ++number;
    const std::string_view text = without_line_end(line);
    const AreaLine split = split_area_line(raw.data(), raw.size());
    const char* code = split.code;
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? "" : text.substr(space + 1);
    if (entry_with_code(code) >= 0) {
      for (size_t i = 0; i < g_area_table.count; ++i) {
        if (std::memcmp(g_area_table.entries[i].code, code, 4) == 0) {
          g_last_title[i] = LastTitle{at, split.title_length};
        }
      }
      if (text.size() > kAreaCodeLength && text[kAreaCodeLength] != ' ') {
        ++warnings;
        say("warning: areas file line %d: ", at);
        say_quoted(text);
        say(" has no blank after its code ");
        say_quoted(code);
        say(", so its title is ");
        say_quoted(std::string_view(split.title, split.title_length));
        if (word.size() < kAreaCodeLength) {
          say("; ");
          say_line_as_it_should_be(word, rest);
        } else {
          say("; the fifth character is always skipped\n");
        }
      }
      continue;
    }
    // A code shorter than four characters written without its blanks.
    if (word.empty() || word.size() >= kAreaCodeLength) continue;
    const AreaLine as_padded = split_area_line(word.data(), word.size());
    const char* padded = as_padded.code;
    if (entry_with_code(padded) < 0) continue;
    ++warnings;
    say("warning: areas file line %d: ", at);
    say_quoted(text);
    say(" titles nothing; its code ");
    say_quoted(word);
    say(" is this conference's ");
    say_quoted(padded);
    say(" without its blanks; ");
    say_line_as_it_should_be(word, rest);
  }
  return warnings;
}

int warn_about_slots() {
  int warnings = 0;
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const std::string_view slot = conference_slot(i);
    if (slot.size() > kAreaCodeLength) {
      ++warnings;
      say("warning: slot %d: code ", static_cast<int>(i + 1));
      say_quoted(slot);
      say(" has more than four characters; only ");
      say_quoted(g_area_table.entries[i].code);
      say(" is kept, and no filebase record can match it; give the area a "
          "code of at most four characters\n");
    }
    const int first = entry_with_code(g_area_table.entries[i].code);
    if (first >= 0 && static_cast<size_t>(first) < i) {
      ++warnings;
      say("warning: slot %d: code ", static_cast<int>(i + 1));
      say_quoted(g_area_table.entries[i].code);
      say(" is also in slot %d; only slot %d counts files; remove one of "
          "them from the conference's list\n",
          first + 1, first + 1);
    }
  }
  return warnings;
}

int warn_about_titles() {
  int warnings = 0;
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const AreaEntry& entry = g_area_table.entries[i];
    if (!area_is_titled(entry) || g_last_title[i].length <= kAreaTitleLength ||
        entry_with_code(entry.code) != static_cast<int>(i)) {
      continue;
    }
    ++warnings;
    say("warning: areas file line %d: the title of ", g_last_title[i].line);
    say_quoted(entry.code);
    say(" has %d characters and is cut to 35: ",
        static_cast<int>(g_last_title[i].length));
    say_quoted(entry.title);
    say("; shorten it\n");
  }
  return warnings;
}

// A console that shows nothing, for the scan, whose progress belongs to a
// run.
void quiet_clear() {}
void quiet_colour(int) {}
void quiet_text(const char*, size_t) {}
constexpr ConsoleDevice kQuiet = {quiet_clear, quiet_colour, quiet_colour,
                                  quiet_text, quiet_text};

}  // namespace

int check_conferences() {
  const int64_t total = conference_record_total();
  // Only numbers a run can be given are listed.
  const int64_t shown = total < 32768 ? total : 32768;
  say("%" PRId64 " conference records\n\n", total);
  say(" conf  areas  name\n");
  for (int64_t n = 0; n < shown; ++n) {
    read_conference_record(static_cast<int16_t>(n));
    say("%5" PRId64 "  %5d  ", n, static_cast<int>(conference_slot_count()));
    say_cp437(conference_name());
    say("\n");
  }
  return 0;
}

int check_conference(int16_t conference_number) {
  const int64_t total = conference_record_total();
  if (conference_number < 0 || conference_number >= total) {
    if (total == 0) {
      say("Conference %d has no record: the conference data file holds "
          "none.\n",
          conference_number);
    } else {
      say("Conference %d has no record: the conference data file holds "
          "%" PRId64 " (0 to %" PRId64 ").\n",
          conference_number, total, total - 1);
    }
    return 1;
  }
  read_conference_record(conference_number);
  append_conference_areas();
  load_area_titles();

  size_t listed = 0;
  for (size_t i = 0; i < g_area_table.count; ++i) {
    if (area_is_titled(g_area_table.entries[i])) ++listed;
  }
  say("Conference %d: ", conference_number);
  say_cp437(conference_name());
  say("\n%d area codes: %d listed, %d not listed\n\n",
      static_cast<int>(g_area_table.count), static_cast<int>(listed),
      static_cast<int>(g_area_table.count - listed));
  say(" slot  code    title                                listed\n");
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const AreaEntry& entry = g_area_table.entries[i];
    say("%5d  ", static_cast<int>(i + 1));
    say_quoted(entry.code);
    say("  ");
    const std::string_view title =
        area_is_titled(entry) ? entry.title : "(no title)";
    say_cp437(title);
    say("%*s  %s\n", static_cast<int>(kAreaTitleLength - title.size()), "",
        area_is_titled(entry) ? "yes" : "no");
  }

  say("\n");
  int warnings = warn_about_slots();
  warnings += warn_about_area_lines();
  warnings += warn_about_titles();
  if (listed == 0) {
    ++warnings;
    say("warning: no area is listed, so the reports would have no rows; "
        "give the areas titles in the areas file\n");
  }
  if (warnings == 0) say("No warnings.\n");

  console_attach(&kQuiet);
  const int64_t records =
      file_size(&g_run_files.filebase) / kFilebaseRecordSize;
  file_seek(&g_run_files.filebase, 0);
  scan_filebase(records);
  console_attach(nullptr);
  int64_t in_areas = 0;
  int64_t in_listed = 0;
  for (size_t i = 0; i < g_area_table.count; ++i) {
    in_areas += g_area_table.entries[i].files;
    if (area_is_titled(g_area_table.entries[i])) {
      in_listed += g_area_table.entries[i].files;
    }
  }
  say("\nFilebase: %" PRId64 " records, %" PRId64
      " of them in this conference's areas, %" PRId64 " in its listed areas\n",
      records, in_areas, in_listed);
  return 0;
}

int run_check(const char* program_path, const char* number_text) {
  if (open_inputs(program_path) != 0) return 1;
  const int status =
      number_text == nullptr
          ? check_conferences()
          : check_conference(parse_conference_number(number_text));
  close_inputs();
  return status;
}
