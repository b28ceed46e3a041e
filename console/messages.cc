/*
 * Words the events of a run and picks a stream for each line: progress, results and failures go to
 * the console, command-line and log-file problems straight to standard error, and usage, help and
 * version to standard output. Functions named `_text` only build a sentence in the caller's
 * buffer, for others to mark and write. A colour stays in force after its line, so a reason
 * printed without one has to follow its failure line directly. The start line and the closing
 * lines are also a format: holder_start_date reads them back from a log, so their wording and its
 * constants have to change together.
 */
#include "console/messages.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/findings.h"
#include "console/version.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/log_file.h"
#include "platform/standard_output.h"
#include "platform/text/log_text.h"

namespace {

// A message that carries text from the board's data (a name, a path)
// between fixed text of its own: the data goes to the console as data, so
// that a log cannot be made to show a line the program never wrote.
void print_with_data(const char* before, const char* data, const char* after) {
  // The fixed parts go in as arguments of "%s" and never as the format, since `before` may hold a
  // bare percent sign: show_processing_conference passes "% Processing conference 3 - ", which a
  // format would read as a conversion.
  console_print("%s", before);
  console_write_data(data);
  console_print("%s", after);
}

// A message on standard error that shows a command-line argument between
// fixed text of its own, the argument as the log's start line shows it:
// every byte its glyph, a control byte too, so that the message stays one
// line whatever the argument holds and no argument can forge a line.
void show_argument_message(const char* before, const char* argument,
                           const char* after) {
  standard_error_write(before);
  // Converting in pieces keeps the buffer fixed for an argument of any length: 600 bytes go out as
  // 256, 256 and 88. Each input byte has room for kLogBytesPerByte output bytes, with one more for
  // the terminating null.
  constexpr size_t kPiece = 256;
  char shown[kPiece * kLogBytesPerByte + 1];
  // One LogText serves the whole argument, so that any state the conversion keeps carries over
  // from one piece to the next; it must not move into the loop.
  LogText log{};
  log.data = true;
  for (size_t left = std::strlen(argument); left > 0;) {
    const size_t length = left < kPiece ? left : kPiece;
    // The conversion is given a length and returns how many bytes it wrote, which is where the
    // null has to go before the piece is written as a string.
    shown[log_text_convert(&log, argument, length, shown)] = '\0';
    standard_error_write(shown);
    argument += length;
    left -= length;
  }
  standard_error_write(after);
}

// Code page 437 block characters of the box.
constexpr char kLowerHalf = '\xDC';  // ▄
constexpr char kFullBlock = '\xDB';  // █
constexpr char kUpperHalf = '\xDF';  // ▀

// The box is its left edge, 44 columns of face and its right edge, 46 in all, so a margin of 17
// centres it on a screen of 80 columns (17 + 46 + 17).
constexpr int kMargin = 17;
constexpr int kBoxWidth = 44;

// Prints `c` `count` times in one call. `count` has to lie between 0 and kBoxWidth, the room the
// buffer has beside its null; a longer run needs a larger buffer.
void print_run(char c, int count) {
  char text[kBoxWidth + 1];
  for (int i = 0; i < count; ++i) text[i] = c;
  text[count] = '\0';
  console_print("%s", text);
}

// Appends `value` right-aligned in `width` columns at least.
char* put_number(char* at, uint64_t value, int width) {
  // Twenty digits hold the largest 64-bit unsigned value, so the loop cannot run past the end.
  char digits[20];
  int n = 0;
  // The digits come out lowest first and are copied back in reverse. Testing at the end gives zero
  // its one digit: 0 in width 4 becomes three blanks and "0", while 12345 in width 4 keeps all
  // five digits.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) *at++ = ' ';
  while (n > 0) *at++ = digits[--n];
  // No null is written: the result is the place just past the last digit, where the caller goes on
  // appending.
  return at;
}

// processed / record_count * 100 in single precision, as the progress text
// has always shown it.
double percent_of(int64_t processed, int64_t record_count) {
  // A filebase measured empty that then grew has no share to show.
  if (record_count <= 0) return 0.0;
  // Narrowing to single precision also drops the tiny error of the double division, so that a
  // share such as 2.5 is an exact tie when rounded_half_even sees it.
  const float percent =
      static_cast<float>(static_cast<double>(processed) /
                         static_cast<double>(record_count) * 100.0);
  return static_cast<double>(percent);
}

// `value` rounded as "%.0f" rounds it: to the nearest whole number, a tie
// to the even one. Each step is exact below 2^52; a percentage comes near
// that only for a filebase of petabytes, and still fits 64 bits.
uint64_t rounded_half_even(double value) {
  // The conversion cuts off the fraction and is defined only for values that are not negative and
  // fit 64 bits, so the caller has to pass no negative percentage.
  const auto whole = static_cast<uint64_t>(value);
  const double fraction = value - static_cast<double>(whole);
  // On a tie only an odd whole number moves up: 1.5 (3 of 200 records) becomes 2, and 2.5 (5 of
  // 200) stays 2.
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 == 1)) return whole + 1;
  return whole;
}

// "fylox: <problem>; see 'fylox --help'" on standard error, for a command
// line the program cannot take.
void show_option_problem_words(const char* problem) {
  // The line is cut at 255 characters with its newline at the end, so `problem` has to be short: a
  // cut would lose the pointer to the help and the line end.
  char line[256];
  std::snprintf(line, sizeof line, "fylox: %s; see 'fylox --help'\n", problem);
  standard_error_write(line);
}

}  // namespace

// Writes the date, the time and the offset from UTC, or "(no date)" for a null `time`, which is
// how callers pass on a clock that could not be read. The text is cut to fit `size`.
void format_local_time(const LocalTime* time, char* out, size_t size) {
  if (time == nullptr) {
    std::snprintf(out, size, "(no date)");
    return;
  }
  const int offset = time->utc_offset_minutes;
  // The sign is printed on its own, so hours and minutes are taken from the magnitude: an offset
  // of -330 minutes gives '-', 330 / 60 = 5 and 330 % 60 = 30, shown as "-0530". The remainder by
  // 100 keeps the hours to two digits.
  const int magnitude = offset < 0 ? -offset : offset;
  std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d",
                time->year, time->month, time->day, time->hour, time->minute,
                time->second, offset < 0 ? '-' : '+', magnitude / 60 % 100,
                magnitude % 60);
}

// Writes the line that opens a run in a log: the date between two rules, the program's name and
// its arguments. holder_start_date later finds the run by the rules around the date, so they must
// stay first on the line.
void show_start_line(const LocalTime* when, int count,
                     const char* const* arguments) {
  char date[48];
  format_local_time(when, date, sizeof date);
  // In the log each \xC4 is the three bytes E2 94 80, the form that kStartLineMark and
  // kStartLineDateEnd spell out.
  console_print("\xC4\xC4 %s \xC4\xC4 fylox", date);  // ──
  for (int i = 0; i < count; ++i) {
    const char* argument = arguments[i];
    // The command line splits at blanks and tabs: an argument that holds
    // either, or none at all, is quoted to show where it begins and ends.
    const bool quoted =
        argument[0] == '\0' || std::strpbrk(argument, " \t") != nullptr;
    // The separating blank is printed with the opening quote, and the argument itself goes out as
    // data. An argument `a b` is shown as 'a b' and an empty one as two quotes, where it would
    // otherwise leave only a blank.
    console_print("%s", quoted ? " '" : " ");
    console_write_data(argument);
    if (quoted) console_print("'");
  }
  console_print("\n\r");
}

namespace {

// The title box, as the screen shows it.
void draw_title_box() {
  // The box is drawn from the top down: a white upper edge, three rows with a white left edge and
  // a grey face, and a dark grey shadow to the right and below. Each row moves to the next by
  // itself, so the rows have to stay in this order.
  console_clear();

  console_set_foreground(kWhite);
  print_run(' ', kMargin);
  print_run(kLowerHalf, kBoxWidth);
  console_print("\n\r");

  print_run(' ', kMargin);
  console_print("%c", kFullBlock);
  console_set_background(kLightGrey);
  print_run(' ', kBoxWidth);
  // The background goes back to black before the shadow's character: a half block fills only half
  // its cell, and the other half would show the grey of the face.
  console_set_background(kBlack);
  console_set_foreground(kDarkGrey);
  console_print("%c\n\r", kLowerHalf);

  console_set_foreground(kWhite);
  print_run(' ', kMargin);
  console_print("%c", kFullBlock);
  console_set_background(kLightGrey);
  console_set_foreground(kBlack);
  // The title stands in the middle of the box.
  constexpr int kTitleMargin = (kBoxWidth - kProgramVersionLength) / 2;
  // An odd number of spare columns puts the extra one on the right: a title of 21 characters gets
  // (44 - 21) / 2 = 11 blanks before it and 44 - 21 - 11 = 12 after. The title must not be longer
  // than kBoxWidth, as print_run takes no negative count.
  print_run(' ', kTitleMargin);
  console_print("%s", kProgramVersion);
  print_run(' ', kBoxWidth - kProgramVersionLength - kTitleMargin);
  console_set_background(kBlack);
  console_set_foreground(kDarkGrey);
  console_print("%c\n\r", kFullBlock);

  console_set_foreground(kWhite);
  print_run(' ', kMargin);
  console_print("%c", kUpperHalf);
  console_set_background(kLightGrey);
  print_run(' ', kBoxWidth);
  console_set_background(kBlack);
  console_set_foreground(kDarkGrey);
  console_print("%c\n\r", kFullBlock);

  // Counting columns from 0, the rows' right shadow stands in column 17 + 1 + 44 = 62. The lower
  // shadow starts at 19 and is 44 wide, so it ends in column 62 too and the two meet in the
  // corner.
  print_run(' ', kMargin + 2);
  print_run(kUpperHalf, kBoxWidth);
  console_print("\n\r");
}

}  // namespace

// Opens the console's output in the form its reader needs: a plain log gets just the start line, a
// screen the box, and a log file beside a screen its own start line.
void show_banner(int count, const char* const* arguments) {
  if (console_is_log()) {
    // Taken as the line is written, so that it says when this run began.
    LocalTime now{};
    // A clock that cannot be read gives a null time, so the line still appears, with "(no date)".
    show_start_line(clock_local_time(&now) ? &now : nullptr, count, arguments);
    return;
  }
  // A screen gets the box, and a log file kept beside it the start line.
  if (console_keeps_log_file()) {
    LocalTime now{};
    // From here until the switch to kTerminalOnly, output reaches the log file alone, which keeps
    // the start line off the screen.
    console_show_on(ConsoleShownOn::kLogFileOnly);
    show_start_line(clock_local_time(&now) ? &now : nullptr, count, arguments);
  }
  console_show_on(ConsoleShownOn::kTerminalOnly);
  draw_title_box();
  // Later messages belong on the screen and in the log file alike, so this has to follow the box;
  // left out, the log file would miss the rest of the run.
  console_show_on(ConsoleShownOn::kEverywhere);
}

void show_identification() {
  console_set_foreground(kLightBlue);
  console_print("\n\r");
  console_print("\xF0 %s", kProgramVersion);  // ≡
  console_print("\n\r");
}

void show_processing_conference(int16_t conference_number, const char* name) {
  console_set_foreground(kMagenta);
  // Only the number varies in this part, so 48 bytes are ample; the name, whose length is not
  // known here, is never formatted into it.
  char before[48];
  std::snprintf(before, sizeof before, "%% Processing conference %d - ",
                conference_number);
  print_with_data(before, name, "\n\r");
}

void show_processing_all(int listed, int count) {
  console_set_foreground(kMagenta);
  console_print("%% Processing all conferences - %d of %d listed\n\r", listed,
                count);
}

void show_not_listed(int conference_number, const char* name) {
  console_set_foreground(kDarkGrey);
  char before[48];
  std::snprintf(before, sizeof before, "- Conference %d - ", conference_number);
  print_with_data(before, name, ": too few areas, not listed\n\r");
}

void show_none_listed() {
  console_set_foreground(kRed);
  console_print("! No conference has two or more areas\n\r");
}

// `first` is the first record past the last conference number, so that number is `first` - 1:
// records 32768 to 32770 give "conference numbers end at 32767".
void records_not_listed_text(int64_t first, int64_t last, char* out,
                             size_t size) {
  std::snprintf(out, size,
                "Conference records %" PRId64 " to %" PRId64
                " are not listed: conference numbers end at %" PRId64,
                first, last, first - 1);
}

void show_records_not_listed(int64_t first, int64_t last) {
  console_set_foreground(kDarkGrey);
  char text[160];
  records_not_listed_text(first, last, text, sizeof text);
  console_print("- %s\n\r", text);
}

// Shows the progress line before the first record is counted, in the layout that
// show_scan_progress repeats. It ends in a carriage return without a line feed, so that the next
// progress line overwrites it.
void show_scan_start(int64_t record_count) {
  console_set_foreground(kYellow);
  console_print("#    0/%4" PRId64 " files -  0%% processed...\r",
                record_count);
}

// "# %4ld/%4ld files - %2.0f%% processed...\r", made without the formatted
// output functions: the line is shown ten thousand times in a scan of a
// million records, and formatting the percentage would cost more than
// counting the records.
void show_scan_progress(int64_t processed, int64_t record_count) {
  // The longest line fits: three numbers of at most 20 digits and 27 characters of fixed text make
  // 87 bytes. Longer fixed text needs this sum done again.
  char line[96];
  char* at = line;
  *at++ = '#';
  *at++ = ' ';
  at = put_number(at, static_cast<uint64_t>(processed), 4);
  *at++ = '/';
  at = put_number(at, static_cast<uint64_t>(record_count), 4);
  // The size of each of these arrays counts its null, which the copies leave out by taking one
  // less.
  constexpr char kFiles[] = " files - ";
  std::memcpy(at, kFiles, sizeof kFiles - 1);
  at += sizeof kFiles - 1;
  // The widths are those of show_scan_start, so that the line keeps its columns as it is redrawn:
  // 125 of 250 records give "#  125/ 250 files - 50% processed...". With a record count of zero
  // the share is 0.
  at =
      put_number(at, rounded_half_even(percent_of(processed, record_count)), 2);
  constexpr char kProcessed[] = "% processed...\r";
  std::memcpy(at, kProcessed, sizeof kProcessed - 1);
  at += sizeof kProcessed - 1;
  // The line carries no null; its length is the distance `at` has moved.
  console_write_progress(line, static_cast<size_t>(at - line));
}

// The share is fixed text here, not worked out, so a scan of no records also ends at 100%. The
// line feed leaves the finished line standing, where the progress lines were overwritten.
void show_scan_end(int64_t processed, int64_t record_count) {
  console_print("# %4" PRId64 "/%4" PRId64 " files - 100%% processed...\n\r",
                processed, record_count);
}

void show_totals(int16_t conference_number, int64_t bytes, int64_t files,
                 int64_t downloads) {
  console_set_foreground(kBrown);
  // Megabytes are millions of bytes with the rest cut off, not rounded: 1999999 bytes are shown as
  // 1 MB.
  console_print("# Total %" PRId64 " MB, %" PRId64 " files and %" PRId64
                " DLs found in conference #%d\n\r",
                bytes / 1000000, files, downloads, conference_number);
}

void show_board_totals(int64_t bytes, int64_t files, int64_t downloads,
                       int conferences) {
  console_set_foreground(kBrown);
  console_print("# Total %" PRId64 " MB, %" PRId64 " files and %" PRId64
                " DLs found in %d %s\n\r",
                bytes / 1000000, files, downloads, conferences,
                conferences == 1 ? "conference" : "conferences");
}

void show_file_written(const char* name) {
  console_set_foreground(kCyan);
  print_with_data("\xFE File written successfully - ", name, "\n\r");  // ■
}

void show_file_unchanged(const char* name) {
  console_set_foreground(kCyan);
  print_with_data("\xFE File unchanged - ", name, "\n\r");  // ■
}

// Gives the reason as a clause that reads on after a colon. A reason without a case of its own
// gets the general wording of the default, so the result is never null.
const char* in_place_reason(ReplacementReason reason) {
  switch (reason) {
    case ReplacementReason::kOtherLinks:
      return "it has other links";
    case ReplacementReason::kOwnerNotGiven:
      return "a new file could not be given its owner and group";
    case ReplacementReason::kAttributesUnknown:
      return "a new file could not be given its attributes";
    case ReplacementReason::kDirectoryNotWritable:
      return "its directory may not be written";
    case ReplacementReason::kHeldByAnother:
      return "another program holds it open";
    default:
      return "a new file could not take its place";
  }
}

void show_rewritten_in_place(ReplacementReason reason) {
  // No colour is set: the line is indented under the report's own line and keeps its colour.
  console_print("  rewritten in place: %s\n\r", in_place_reason(reason));
}

void show_exiting() {
  console_set_foreground(kRed);
  console_print("\xFE Exiting\n\r");  // ■
}

// Hands the console its interrupt lines ahead of time; the "%s" in them are left for the console
// to fill when an interrupt comes. The waiting lines are given by position, so their order has to
// match the members of InterruptWaitingLines, and each has to keep its number of "%s".
void prepare_interrupted_line() {
  console_set_interrupt_line(kRed, "! Interrupted by %s\n\r");
  console_set_interrupt_waiting_lines(InterruptWaitingLines{
      "! Interrupted by %s; waiting for the rewrite of %s to end\n\r",
      "! Interrupted by %s; waiting for the replacement of %s to end\n\r",
      "! Interrupted by %s; waiting for a report's replacement to end\n\r",
      "! %s ends the wait: %s is left as it is\n\r",
      "! %s ends the wait: the report is left as it is\n\r"});
}

// Chooses the board's interrupt line. Its placeholders are one "%s" and then four "%d", for the
// counts in the order count_board_for_interrupt gives them; both wordings have to keep that order.
void prepare_board_interrupted_line(bool keeping) {
  console_set_counted_interrupt_line(
      keeping ? "! Interrupted by %s after %d of %d conferences (%d of %d "
                "reports up to date)\n\r"
              : "! Interrupted by %s after %d of %d conferences (%d of %d "
                "reports written)\n\r");
}

void count_board_for_interrupt(int conferences_done, int conferences,
                               int reports_written, int reports) {
  // The order is that of the "%d" in the board's line: 3, 12, 6 and 24 stand for "after 3 of 12
  // conferences (6 of 24 reports written)".
  const int counts[] = {conferences_done, conferences, reports_written,
                        reports};
  console_count_for_interrupt(counts, 4);
}

void show_completed() {
  console_set_foreground(kLightBlue);
  console_print("\xF0 Fylox completed\n\r");  // ≡
}

// Closes a board run with one line: the count of reports when all are up to date, else how many
// are missing and why. `unchanged` matters only when `keeping` is set, and `ended_by`, `named` and
// the failure counts only when reports are missing; `ended_by` may be null.
void show_board_count(int conferences, int reports, int not_written,
                      bool keeping, int unchanged, const FailureWords* ended_by,
                      const FailureWords* named, int named_count,
                      int failures) {
  if (not_written == 0) {
    console_set_foreground(kLightBlue);
    // A board of one listed conference is real, and is not "1 conferences";
    // its two reports still make the plural.
    const char* noun = conferences == 1 ? "conference" : "conferences";
    if (keeping) {
      // The reports written are what is left of all of them: 24 reports with 20 unchanged show "4
      // written, 20 unchanged".
      console_print(
          "\xF0 %d reports up to date for %d %s: %d written, %d unchanged\n\r",
          reports, conferences, noun, reports - unchanged, unchanged);
      return;
    }
    console_print("\xF0 %d reports written for %d %s\n\r", reports, conferences,
                  noun);
    return;
  }
  console_set_foreground(kRed);
  console_print("! %d of %d reports not written", not_written, reports);
  const char* separator = ": ";
  // `separator` is captured by reference, so the first name printed gets ": " and turns it to ", "
  // for those after it, whether or not `ended_by` was there to come first.
  const auto name = [&separator](const FailureWords& failure, bool data) {
    console_print("%s", separator);
    // An input's path is the board's text, shown as data as its failure
    // line shows it.
    if (data) {
      console_write_data(failure.name);
    } else {
      console_print("%s", failure.name);
    }
    console_print(" (%s)", failure.reason);
    separator = ", ";
  };
  // What ended the run comes first: it is why the reports not reached are
  // missing, most of them as a rule, and no "more" may hide it.
  if (ended_by != nullptr) name(*ended_by, true);
  // Both limits are needed: `named_count` is how many entries `named` holds, and `failures` how
  // many reports failed, which may be fewer or more.
  for (int i = 0; i < named_count && i < failures; ++i) {
    name(named[i], false);
  }
  // With an `ended_by`, two named and four failures, the line names three causes and ends in ",
  // and 2 more"; `ended_by` is not part of the count.
  if (failures > named_count) {
    console_print(", and %d more", failures - named_count);
  }
  console_print("\n\r");
}

// Like the other file failures, this sets red and leaves it set, so that a reason line printed
// next with report_reason looks like part of the same message.
void report_open_error(const char* path) {
  console_set_foreground(kRed);
  print_with_data("? Error opening file - ", path, "\n\r");
}

void report_read_error(const char* path) {
  console_set_foreground(kRed);
  print_with_data("? Error reading file - ", path, "\n\r");
}

// The reason line is put together in three steps around open_files_short_words, which writes
// straight to the console through console_words(). The leading blanks and the line end therefore
// belong to the prints around it.
void report_open_files_short(long needed, long limit) {
  console_set_foreground(kRed);
  console_print("? Error opening the reports\n\r  ");
  open_files_short_words(needed, limit, console_words());
  console_print("; the reports are kept\n\r");
}

void report_write_error(const char* name) {
  console_set_foreground(kRed);
  print_with_data("? Error writing file - ", name, "\n\r");
}

void report_close_error(const char* name) {
  console_set_foreground(kRed);
  print_with_data("? Error closing file - ", name, "\n\r");
}

// These refusals have no subject, so that they read on after a file's name; show_log_is_input, for
// one, puts the first of them after the log's path and a colon. same_file_refusal_text builds one
// of the same form.
const char kInputFileRefusal[] = "is an input file";
const char kStandardOutputRefusal[] = "is the run's own standard output";
const char kStandardErrorRefusal[] = "is the run's own standard error";
const char kLogFileRefusal[] = "is the run's own log";

void same_file_refusal_text(const char* name, char* out, size_t size) {
  std::snprintf(out, size, "is the same file as %s", name);
}

// Puts the damage first and the cause last, so that a cut at `size` costs the end of the cause and
// not the news that the file is damaged.
void damaged_report_reason_text(const char* name, const char* reason, char* out,
                                size_t size) {
  std::snprintf(out, size,
                "%s is now damaged: neither the old report nor the new; %s",
                name, reason);
}

void unflushed_report_reason_text(const char* reason, char* out, size_t size) {
  std::snprintf(out, size, "%s; the new report may not be on the disk", reason);
}

void show_usage() {
  // Goes to standard output as plain text with bare newlines, past the console, so no colour and
  // no carriage return is added.
  standard_output_write(
      "Invalid  number  of  arguments  entered.  Correct usage is:\n\n");
  standard_output_write("FYLOX <confnumber>\n\n");
  standard_output_write(
      "where confnumber is the number of conference to be  listed.\n");
  standard_output_write("FYLOX.ARE,  FYLOX.CFG files are also required\n");
  standard_output_write(
      "in the same directory for proper  operation. See  documents\n");
  standard_output_write("for details.\n");
  standard_output_write(
      "See 'fylox --help' for --all, --check and --config.\n");
}

// The version and the literal after it make the first line together. All the rest is one literal
// joined from pieces, with the --help row chosen by platform in the middle of the call, which
// works only while standard_output_write is a function and not a macro.
void show_help() {
  standard_output_write(kProgramVersion);
  standard_output_write(
      " - lists the file areas of one conference of a BBS file library\n"
      "\n"
      "Usage:\n"
      "  fylox <confnumber>            write DIR<n> and DIR<n>G for conference "
      "n\n"
      "  fylox --all                   write the reports of every conference "
      "with two\n"
      "                                or more areas, from one scan\n"
      "  fylox --check [<confnumber>]  show the conferences, or one "
      "conference's\n"
      "                                areas, as a run reads them, and what "
      "it\n"
      "                                would do with each report; writes "
      "nothing\n"
#if defined(_WIN32)
      "  fylox --help                  show this text (also -h, -?, /?)\n"
#else
      "  fylox --help                  show this text (also -h, -?)\n"
#endif
      "  fylox --version               show the program's name and version "
      "(also -V)\n"
      "\n"
      "  --config FILE, first, before a number, --all or --check: read FILE "
      "as the\n"
      "  configuration (also --config=FILE), and its companion with the "
      "extension\n"
      "  ARE as the areas file, instead of the files beside the program.\n"
      "\n"
      "  --summary, with --all or a bare --check: also write DIRALL and "
      "DIRALLG, the\n"
      "  board's table of its listed conferences, after the last "
      "conference.\n"
      "  --json: also write DIR<n>.json, or with --all DIRALL.json, the "
      "counts for\n"
      "  scripts (UTF-8, exact integers).\n"
      "  --utf8: also write DIR<n>.txt (with --summary DIRALL.txt), the table "
      "in\n"
      "  UTF-8 for today's terminals, every byte of data as its glyph.\n"
      "  --html: also write DIR<n>.html (with --summary DIRALL.html), the "
      "table as\n"
      "  a web page.\n"
      "  --keep-unchanged: leave each file that already holds what would be "
      "written\n"
      "  as it is, its time kept (\"File unchanged\"); off by default, as "
      "some read\n"
      "  from a report's time whether the run ran (the log's start line "
      "says it).\n"
      "  Each goes anywhere after --config FILE, once; its files are replaced "
      "as the\n"
      "  reports are, and --check plans them.\n"
      "\n"
      "  --log FILE, with a number or --all: append the whole console to FILE "
      "as a\n"
      "  log (also --log=FILE), created if missing, one run at a time: a run "
      "that\n"
      "  finds FILE locked by another appends that it was skipped and exits "
      "75.\n"
      "  Standard error, unless it is a terminal, then gets only the "
      "failures.\n"
      "\n"
      "  <confnumber> is a decimal number from -32768 to 32767: digits, with "
      "an\n"
      "  optional sign, and nothing else. Any other argument, an unknown "
      "option,\n"
      "  --config twice or not first, or an option given more than it takes "
      "is\n"
      "  refused before anything is shown or written.\n"
      "\n"
      "  Check first, then write: fylox --check && fylox --all, or\n"
      "  fylox --check 3 && fylox 3, writes only when the check passed. The "
      "check\n"
      "  finds three kinds of things. Refusals fail the run and the check\n"
      "  (\"warning:\"): too few areas, no conference to list, an empty "
      "filebase, a\n"
      "  report the run would be refused (a directory, an input, a directory "
      "the\n"
      "  user may not write, two reports that are one file, a lock another "
      "program\n"
      "  holds on it), a limit the run would meet (an open-file limit too low "
      "for\n"
      "  the reports, ulimit -n; a report past the file-size limit, ulimit -f; "
      "too\n"
      "  little free room).\n"
      "  Warnings fail the check (\"warning:\"); the run writes its reports, "
      "shows\n"
      "  each on a \"! \" line and exits 1: a byte-order mark in the areas "
      "file, a\n"
      "  separator that is a control character or starts a UTF-8 character.\n"
      "  Notes (\"note:\") pass: a title cut to 35 characters, codes of no\n"
      "  conference, a conference with nothing titled, areas-file lines and "
      "slots\n"
      "  that may not do what is meant, sizes not whole records, records past "
      "the\n"
      "  last conference number, a Ctrl-Z with lines after it. A conference "
      "--all\n"
      "  leaves out is no finding of the whole board.\n"
      "\n"
      "Fylox reads the board's conference data file and filebase, counts each "
      "file\n"
      "area's files, bytes and downloads, and writes two display files for "
      "callers:\n"
      "DIR<n> in code page 437 text and DIR<n>G with ANSI colour.\n"
      "\n"
      "Files:\n"
      "  FYLOX.CFG and FYLOX.ARE are looked for beside the program, named "
      "after it\n"
      "  (fylox.CFG, FYLOX.CFG or any other mix of case), unless --config "
      "names\n"
      "  them. The reports are written in the current directory. The console "
      "goes\n"
      "  to standard error: drawn on a terminal, a plain log of lines anywhere "
      "else\n"
      "  (NO_COLOR and TERM=dumb are honoured).\n"
      "\n"
      "Exit status:\n"
      "  0  both reports written (with --all: every listed conference's); the "
      "help\n"
      "     or version shown; the check shown without a warning\n"
      "  1  anything else: a wrong command line, a file that cannot be "
      "opened,\n"
      "     read or written, a conference with too few areas or no record "
      "(with\n"
      "     --all: none with two or more), an open-file limit too low for the\n"
      "     reports, a \"! \" line about the inputs (the reports written all "
      "the\n"
      "     same), a check that warned, a text of the help, version or check "
      "that\n"
      "     could not be written, a log that cannot be opened or locked\n"
      "  75 another run holds the log --log names: this one did nothing\n");
}

// `reason` is passed as text and not as data, so it has to be the program's or the system's
// wording; a path from the board goes through report_data_reason instead.
void report_reason(const char* reason) {
  // In the colour of the failure line it follows.
  console_print("  %s\n\r", reason);
}

void report_configuration_line_too_long(int line, int limit) {
  char reason[64];
  std::snprintf(reason, sizeof reason, "line %d is longer than %d characters",
                line, limit);
  report_reason(reason);
}

void report_configuration_lines(int lines) {
  char reason[96];
  std::snprintf(reason, sizeof reason,
                "it has %d of its 3 lines (filebase, conference data file, "
                "separator)",
                lines);
  report_reason(reason);
}

void report_configuration_hint() {
  console_print(
      "  name the board's configuration with --config FILE (see 'fylox "
      "--help')\n\r");
}

void report_data_reason(const char* path, int line,
                        const char* configuration_name, const char* reason) {
  console_print("  \"");
  console_write_data(path);
  char where[64];
  std::snprintf(where, sizeof where, "\" (line %d of ", line);
  console_print("%s", where);
  console_write_data(configuration_name);
  console_print("): %s\n\r", reason);
}

void report_data_reason_of(const char* path, int line,
                           const char* configuration_name, int error) {
  char reason[256];
  file_error_reason(error, reason, sizeof reason);
  report_data_reason(path, line, configuration_name, reason);
}

void report_reason_of(int error) {
  char reason[256];
  file_error_reason(error, reason, sizeof reason);
  report_reason(reason);
}

// An empty file has a wording of its own, because its range would read "0 to -1".
void no_record_text(int conference_number, int64_t count, char* out,
                    size_t size) {
  if (count == 0) {
    std::snprintf(out, size,
                  "Conference %d has no record: the conference data file "
                  "is empty",
                  conference_number);
  } else {
    // Records are numbered from 0, so the last is `count` - 1: a file of 12 records says "holds 12
    // (0 to 11)".
    std::snprintf(out, size,
                  "Conference %d has no record: the conference data file "
                  "holds %" PRId64 " (0 to %" PRId64 ")",
                  conference_number, count, count - 1);
  }
}

void show_no_record(int conference_number, int64_t count) {
  console_set_foreground(kRed);
  char text[160];
  no_record_text(conference_number, count, text, sizeof text);
  console_print("! %s\n\r", text);
}

void conference_changed_text(int conference_number, char* out, size_t size) {
  std::snprintf(out, size,
                "conference %d changed while the board was listed; run again",
                conference_number);
}

void listed_conferences_changed_text(int missing, char* out, size_t size) {
  std::snprintf(out, size,
                "%d listed %s no longer listed once reached; run again",
                missing, missing == 1 ? "conference was" : "conferences were");
}

// Takes the finding as a function that writes its words, so the finding's text stays free of the
// mark and the line end; both are added here. `say` has to write to the Words it is given and must
// not end the line.
void show_warning(void (*say)(const Words& out)) {
  console_set_foreground(kRed);
  console_print("! ");
  say(console_words());
  console_print("\n\r");
}

// The same for a finding that depends on one number, such as separator_control_words, which needs
// the character's code.
void show_warning(void (*say)(int code, const Words& out), int code) {
  console_set_foreground(kRed);
  console_print("! ");
  say(code, console_words());
  console_print("\n\r");
}

const char kFilebaseEmptyText[] = "it holds no record; the reports are kept";

const char kTooFewAreasText[] = "! Too few areas!";

// Unlike the warnings of show_warning, this one goes to standard output and carries its "! " in
// the text itself. The buffer has to grow with kTooFewAreasText, or the newline would be cut off.
void show_too_few_areas() {
  char line[32];
  std::snprintf(line, sizeof line, "%s\n", kTooFewAreasText);
  standard_output_write(line);
}

void show_option_problem(OptionProblem problem) {
  // This wording belongs to kCheckCount, and a problem without a case falls back on it too, so a
  // new OptionProblem needs its own case to be described correctly.
  const char* words = "--check takes one conference number or none";
  switch (problem) {
    case OptionProblem::kCheckCount:
      break;
    case OptionProblem::kConfigurationNameMissing:
      words = "--config needs a file name";
      break;
    case OptionProblem::kConfigurationNameTooLong:
      words = "--config: the file name is too long";
      break;
    case OptionProblem::kConfigurationTwice:
      words = "--config given twice";
      break;
    case OptionProblem::kConfigurationNotFirst:
      words = "--config must come first";
      break;
    case OptionProblem::kSummaryNeedsAll:
      words = "--summary needs --all";
      break;
    case OptionProblem::kLogNameMissing:
      words = "--log needs a file name";
      break;
    case OptionProblem::kLogNameTooLong:
      words = "--log: the file name is too long";
      break;
    case OptionProblem::kLogTwice:
      words = "--log given twice";
      break;
    case OptionProblem::kLogWithCheck:
      words = "--check takes no --log";
      break;
  }
  show_option_problem_words(words);
}

void show_output_failure(const char* reason) {
  char line[256];
  std::snprintf(line, sizeof line, "fylox: cannot write the output: %s\n",
                reason);
  standard_error_write(line);
}

namespace {

// "fylox: cannot <what> the log <path>: <reason>" on standard error, the
// path shown as an argument is.
void show_log_failure(const char* what, const char* path, int error) {
  // The reason is fetched before anything is written, and its buffer is smaller than `after`, so
  // the colon, the reason and the newline fit without a cut.
  char reason[256];
  file_error_reason(error, reason, sizeof reason);
  char before[64];
  std::snprintf(before, sizeof before, "fylox: cannot %s the log ", what);
  char after[320];
  std::snprintf(after, sizeof after, ": %s\n", reason);
  show_argument_message(before, path, after);
}

// The log's form of the console's texts that matter to a log's reader:
// "── " begins a start line, and a run's last line is one of the others.
constexpr char kStartLineMark[] = "\xE2\x94\x80\xE2\x94\x80 ";
// The blanks on both sides are part of the mark: the first keeps the date's text from ending in a
// blank.
constexpr char kStartLineDateEnd[] = " \xE2\x94\x80\xE2\x94\x80 ";
// The texts of show_completed, show_exiting and the interrupt lines as UTF-8. They are compared as
// beginnings, so what follows them may vary, such as the signal's name.
constexpr const char* kLastLines[] = {
    "\xE2\x89\xA1 Fylox completed",  // ≡
    "\xE2\x96\xA0 Exiting",          // ■
    "! Interrupted by ",
};

// The length is tested first because `line` points into a larger text without a null after it;
// comparing more bytes than the line has would run into the next line or past the end.
bool begins(const char* line, size_t length, const char* text) {
  const size_t n = std::strlen(text);
  return length >= n && std::memcmp(line, text, n) == 0;
}

}  // namespace

void show_log_open_failure(const char* path, int error) {
  show_log_failure("open", path, error);
}

void show_log_refused(const char* path, const char* reason) {
  char after[320];
  std::snprintf(after, sizeof after, ": %s\n", reason);
  show_argument_message("fylox: cannot open the log ", path, after);
}

void show_log_is_input(const char* path) {
  show_log_refused(path, kInputFileRefusal);
}

void show_log_lock_failure(const char* path, int error) {
  show_log_failure("lock", path, error);
}

void show_log_write_failure(const char* path, int error) {
  show_log_failure("write", path, error);
}

// Finds out from a log's last part which run is still going, by walking its lines in order and
// letting the last telling one decide. A start line, "Fylox completed" and a second start line
// give kFound with the second date; a start line and then "Exiting" give kEnded. With neither kind
// of line the result is kUnknown and `out` is left untouched, so the caller should read it only on
// kFound.
HolderStart holder_start_date(const char* text, size_t length, char* out,
                              size_t size) {
  const char* tail = text;
  HolderStart found = HolderStart::kUnknown;
  for (size_t at = 0; at < length;) {
    // The search is bounded by what is left of `length`, and a last line without a newline simply
    // ends at `length`.
    const void* end = std::memchr(tail + at, '\n', length - at);
    const size_t line_end =
        end != nullptr
            ? static_cast<size_t>(static_cast<const char*>(end) - tail)
            : length;
    const char* line = tail + at;
    const size_t line_length = line_end - at;
    if (begins(line, line_length, kStartLineMark)) {
      const size_t mark = sizeof kStartLineMark - 1;
      // The date runs up to the second mark; if a cut line lacks that mark, it takes everything to
      // the line's end.
      size_t date = mark;
      while (date < line_length &&
             !begins(line + date, line_length - date, kStartLineDateEnd)) {
        ++date;
      }
      // Whoever may write the log may write anything there: a date
      // holding a control byte (an escape sequence) is no date to show.
      bool plain = true;
      for (size_t i = mark; i < date; ++i) {
        // The cast matters: where plain char is signed, bytes from 0x80 up would be negative, pass
        // for less than 0x20 and make any UTF-8 text look like control bytes.
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte == 0x7F) plain = false;
      }
      // The precision is what ends the copy, as the date has no null after it in the log; `size`
      // limits it further.
      std::snprintf(out, size, "%.*s", static_cast<int>(date - mark),
                    line + mark);
      // A date with control bytes counts as no running start to show, and this replaces whatever
      // an earlier line had decided, as the newest start line always does.
      found = plain ? HolderStart::kFound : HolderStart::kEnded;
    } else {
      for (const char* last : kLastLines) {
        if (begins(line, line_length, last)) found = HolderStart::kEnded;
      }
    }
    // Steps over the newline. After a last line without one, `at` becomes `length` + 1, which ends
    // the loop as well.
    at = line_end + 1;
  }
  return found;
}

// Tells of a run that did nothing because another holds the log, once in the log and once on
// standard error, with the same words. `started` may be null when the holder's start is not known.
void show_log_skipped(const char* path, const char* started) {
  LocalTime now{};
  char date[48];
  format_local_time(clock_local_time(&now) ? &now : nullptr, date, sizeof date);
  // The word fits the sentence where the date would stand: "the run that started earlier still
  // holds".
  if (started == nullptr) started = "earlier";
  // The path as an argument is shown, every byte its glyph, so that the
  // line stays one in the log too.
  char shown[kPathCapacity * kLogBytesPerByte + 1];
  LogText glyphs{};
  glyphs.data = true;
  // The path is converted in one call and not in pieces, so its length is limited to what `shown`
  // was sized for; a longer path is shown cut.
  const size_t length = std::min(std::strlen(path), kPathCapacity);
  shown[log_text_convert(&glyphs, path, length, shown)] = '\0';
  // The 256 bytes past the path are for the fixed words, this run's date and `started`.
  char line[sizeof shown + 256];
  std::snprintf(line, sizeof line,
                "fylox: skipped at %s: the run that started %s still holds "
                "%s\n",
                date, started, shown);
  log_file_append_line(path, line);
  standard_error_write(line);
}

// `option` is formatted as it stands into a small buffer, so it has to be one of the program's own
// option names. Text a user typed goes through show_argument_message, as show_unknown_option does.
void show_option_takes_nothing(const char* option) {
  char problem[64];
  std::snprintf(problem, sizeof problem, "%s takes no other argument", option);
  show_option_problem_words(problem);
}

void show_option_given_twice(const char* option) {
  char problem[64];
  std::snprintf(problem, sizeof problem, "%s given twice", option);
  show_option_problem_words(problem);
}

void show_option_needs_run(const char* option) {
  char problem[96];
  std::snprintf(problem, sizeof problem,
                "%s needs a conference number or --all", option);
  show_option_problem_words(problem);
}

void show_unknown_option(const char* option) {
  // The argument is quoted by the fixed text around it, so an empty or blank one can still be
  // seen, and its length is not limited as it would be in a formatted line.
  show_argument_message("fylox: unknown option '", option,
                        "'; see 'fylox --help'\n");
}

void show_not_a_conference_number(const char* text) {
  show_argument_message("fylox: '", text,
                        "' is not a conference number; see 'fylox --help'\n");
}

void show_version() {
  standard_output_write(kProgramVersion);
  standard_output_write("\n");
}
