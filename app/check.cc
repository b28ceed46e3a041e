#include "app/check.h"

#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "input/area_titles.h"
#include "input/record_layout.h"
#include "platform/cp437.h"
#include "platform/standard_output.h"

namespace {

// One piece of output: the words around a value, which the functions below
// give whole.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void say(const char* format, ...) {
  char out[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(out, sizeof out, format, arguments);
  va_end(arguments);
  standard_output_write(out);
}

// Code page 437 text from the board's files, shown as UTF-8 glyphs, every
// byte as one character, so that nothing in it can act on a terminal.
void say_cp437(std::string_view text) {
  char out[1024];
  size_t used = 0;
  for (const char c : text) {
    if (used + 4 > sizeof out) {
      out[used] = '\0';
      standard_output_write(out);
      used = 0;
    }
    used += cp437_to_utf8(static_cast<unsigned char>(c), out + used);
  }
  out[used] = '\0';
  standard_output_write(out);
}

// `text` in double quotes, so that its blanks can be seen.
void say_quoted(std::string_view text) {
  say("\"");
  say_cp437(text);
  say("\"");
}

// An areas-file line without its line end.
std::string_view without_line_end(const char* line) {
  std::string_view text(line, std::strlen(line));
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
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

using LastTitles = std::array<LastTitle, kMaxAreas>;

// Goes through the areas file as load_area_titles does and warns about
// lines that do not title what they seem to; notes in `last_title` which
// line titled each entry last. Returns how many warnings.
int warn_about_area_lines(Run* run, LastTitles* last_title) {
  const AreaTable& table = run->areas;
  int warnings = 0;
  last_title->fill(LastTitle{0, 0});
  dos_text_rewind(&run->files.areas);
  char line[kAreasLineSize];
  int number = 1;  // of the line in the file, a long line counted once
  for (; dos_text_read_line(&run->files.areas, line, sizeof line);) {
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
    const int first = area_table_find_exact(table, code);
    if (first >= 0) {
      for (int i = first; i >= 0;
           i = area_table_find_exact(table, code, static_cast<size_t>(i) + 1)) {
        (*last_title)[static_cast<size_t>(i)] =
            LastTitle{at, split.title_length};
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
    const AreaCode as_padded = pad_area_code(word.data(), word.size());
    const char* padded = as_padded.text;
    if (area_table_find_exact(table, padded) < 0) continue;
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

int warn_about_slots(const Run& run) {
  const AreaTable& table = run.areas;
  int warnings = 0;
  for (size_t i = 0; i < table.count; ++i) {
    const std::string_view slot = conference_slot(run.conference, i);
    if (slot.size() > kAreaCodeLength) {
      ++warnings;
      say("warning: slot %d: code ", static_cast<int>(i + 1));
      say_quoted(slot);
      say(" has more than four characters; only ");
      say_quoted(table.entries[i].code);
      say(" is kept, and no filebase record can match it; give the area a "
          "code of at most four characters\n");
    }
    const int first = area_table_find_exact(table, table.entries[i].code);
    if (first >= 0 && static_cast<size_t>(first) < i) {
      ++warnings;
      say("warning: slot %d: code ", static_cast<int>(i + 1));
      say_quoted(table.entries[i].code);
      say(" is also in slot %d; only slot %d counts files; remove one of "
          "them from the conference's list\n",
          first + 1, first + 1);
    }
  }
  return warnings;
}

int warn_about_titles(const AreaTable& table, const LastTitles& last_title) {
  int warnings = 0;
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    if (!area_is_titled(entry) || last_title[i].length <= kAreaTitleLength ||
        area_table_find_exact(table, entry.code) != static_cast<int>(i)) {
      continue;
    }
    ++warnings;
    say("warning: areas file line %d: the title of ", last_title[i].line);
    say_quoted(entry.code);
    say(" has %d characters and is cut to 35: ",
        static_cast<int>(last_title[i].length));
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
                                  quiet_text,  quiet_text,   quiet_text};

}  // namespace

int check_conferences(Run* run) {
  const int64_t total = conference_record_count(&run->files.conference_data);
  // Only numbers a run can be given are listed.
  const int64_t shown = total < 32768 ? total : 32768;
  say("%" PRId64 " conference records\n\n", total);
  say(" conf  areas  name\n");
  for (int64_t n = 0; n < shown; ++n) {
    if (!read_conference_record(&run->files.conference_data,
                                static_cast<int16_t>(n), &run->conference)) {
      report_conference_data_read_error(run->files,
                                        run->files.conference_data.error);
      return 1;
    }
    say("%5" PRId64 "  %5d  ", n,
        static_cast<int>(conference_slot_count(run->conference)));
    say_cp437(conference_name(run->conference));
    say("\n");
  }
  return 0;
}

int check_conference(Run* run, int16_t conference_number) {
  const int64_t total = conference_record_count(&run->files.conference_data);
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
  AreaTable& table = run->areas;
  if (!read_conference_record(&run->files.conference_data, conference_number,
                              &run->conference)) {
    report_conference_data_read_error(run->files,
                                      run->files.conference_data.error);
    return 1;
  }
  append_conference_areas(run->conference, &table);
  if (load_area_titles(&run->files, &table) != 0) return 1;

  size_t listed = 0;
  for (size_t i = 0; i < table.count; ++i) {
    if (area_is_titled(table.entries[i])) ++listed;
  }
  say("Conference %d: ", conference_number);
  say_cp437(conference_name(run->conference));
  say("\n%d area codes: %d listed, %d not listed\n\n",
      static_cast<int>(table.count), static_cast<int>(listed),
      static_cast<int>(table.count - listed));
  say(" slot  code    title                                listed\n");
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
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
  LastTitles last_title;
  int warnings = warn_about_slots(*run);
  warnings += warn_about_area_lines(run, &last_title);
  warnings += warn_about_titles(table, last_title);
  if (listed == 0) {
    ++warnings;
    say("warning: no area is listed, so the reports would have no rows; "
        "give the areas titles in the areas file\n");
  }
  if (warnings == 0) say("No warnings.\n");

  console_attach(&kQuiet);
  const int64_t records = filebase_record_count(&run->files.filebase);
  const int scanned = scan_filebase(&run->files, records, &table, &run->scan);
  console_attach(nullptr);
  if (scanned != 0) return 1;
  int64_t in_areas = 0;
  int64_t in_listed = 0;
  for (size_t i = 0; i < table.count; ++i) {
    in_areas += table.entries[i].files;
    if (area_is_titled(table.entries[i])) in_listed += table.entries[i].files;
  }
  say("\nFilebase: %" PRId64 " records, %" PRId64
      " of them in this conference's areas, %" PRId64 " in its listed areas\n",
      records, in_areas, in_listed);
  return 0;
}

int run_check_conferences(Run* run, const char* program_path) {
  if (open_inputs(&run->files, program_path) != 0) return 1;
  const int status = check_conferences(run);
  close_inputs(&run->files);
  // The check's only work is its text, so text that could not be written
  // is a failure.
  return standard_output_failed() ? 1 : status;
}

int run_check_conference(Run* run, const char* program_path,
                         int16_t conference_number) {
  if (open_inputs(&run->files, program_path) != 0) return 1;
  const int status = check_conference(run, conference_number);
  close_inputs(&run->files);
  return standard_output_failed() ? 1 : status;
}
