/*
 * Builds a throwaway board on disk for running the program, and holds by hand what a run on it
 * must show and write. The Board constructor copies the program into a temporary directory and
 * lays the data files beside it. The expected console script, log and reports all follow from that
 * data, so a change to a record, code or title there means recomputing them together. The script
 * describes a console run, while the log texts describe the same run without a terminal. Tests
 * pass captured output through date_marked before comparing, because the start line's date differs
 * from run to run.
 */
#include "tests/e2e_board.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "gtest/gtest.h"
#include "tests/board_files.h"

const std::string kBinary = FYLOX_BINARY;

// Runs the binary where it was built, not a board's copy, so no board files are put beside it;
// tests that need those start Board::program instead.
std::vector<std::string> command(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kBinary);
  return arguments;
}

std::vector<ConsoleOp> banner_and_identification() {
  std::vector<ConsoleOp> ops = banner_script();
  for (const ConsoleOp& op : identification_script()) ops.push_back(op);
  return ops;
}

// An empty needle is found in every string, so a table row with an empty expectation passes this
// test.
bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::string as_standard_output(const std::string& text) {
#if defined(_WIN32)
  std::string out;
  for (char c : text) {
    // Every "\n" gains a "\r", even one that already has it, as a Windows text stream does:
    // "a\r\n" becomes "a\r\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

Board::Board() {
  program = dir / ("fylox" + std::string(kExecutableSuffix));
  write_file(program, read_file(kBinary));
  // Writing the bytes does not make the copy executable, so the permission is set explicitly;
  // without it the copy could not be started on POSIX systems.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const std::vector<std::string> codes = {"GAME", "AB",  "UTIL",
                                          "DUP",  "GEN", "ZZZ"};
  std::string filebase;
  // Codes repeat every 6 records and download counts every 7. As 250 = 41 * 6 + 4, the first four
  // codes get 42 records each and GEN and ZZZ 41. Each 42 cover the counts 0 to 6 six times,
  // giving 6 * 21 = 126 downloads. The largest size, 2000 * 249 * 249 + 7 = 124,002,007, fits in
  // 32 bits.
  for (uint32_t i = 0; i < 250; ++i) {
    filebase += filebase_record(2000 * i * i + 7, static_cast<uint16_t>(i % 7),
                                codes[i % codes.size()]);
  }
  BoardFiles files;
  files.configuration =
      configuration_text(dir / "files.dat", dir / "conf.dat", ".\r\n");
  files.areas =
      "GAME Games and utilities\r\nAB   Misc\r\nUTIL Tools\r\n"
      "DUP  Duplicates\r\nGEN  General\r\n\x1A";
  // A record's position is its conference number, from 0. Conference 0 has a single area, which a
  // run refuses; 1 lists DUP twice; 2 lists X, which has no title in the areas file.
  files.conference_data =
      conference_record("Main board", {"GEN"}) +
      conference_record("Games and fun", {"GAME", "AB", "UTIL", "DUP", "DUP"}) +
      conference_record("Other", {"GAME", "X"});
  files.filebase = filebase;
  lay_out_board(dir.path, files);
}

std::vector<ConsoleOp> whole_run_script() {
  std::vector<ConsoleOp> ops = banner_and_identification();
  ops.push_back({OpKind::kForeground, 5, ""});
  ops.push_back(
      {OpKind::kText, 0, "% Processing conference 1 - Games and fun\n\r"});
  ops.push_back({OpKind::kForeground, 14, ""});
  ops.push_back({OpKind::kText, 0, "#    0/ 250 files -  0% processed...\r"});
  // The steps at 100 and 200 files are kProgress, unlike the first and last counter lines; these
  // are the ones run_log leaves out.
  ops.push_back(
      {OpKind::kProgress, 0, "#  100/ 250 files - 40% processed...\r"});
  ops.push_back(
      {OpKind::kProgress, 0, "#  200/ 250 files - 80% processed...\r"});
  ops.push_back(
      {OpKind::kText, 0, "#  250/ 250 files - 100% processed...\n\r"});
  // 168 of the 250 files are conference 1's, with 6,985,609,176 bytes.
  ops.push_back({OpKind::kForeground, 6, ""});
  // Four areas of 42 files and 126 downloads make 168 and 504. The megabytes are millions of bytes
  // with the fraction cut off, so 6,985,609,176 shows as 6985.
  ops.push_back({OpKind::kText, 0,
                 "# Total 6985 MB, 168 files and 504 DLs found in "
                 "conference #1\n\r"});
  ops.push_back({OpKind::kForeground, 3, ""});
  ops.push_back(
      {OpKind::kText, 0, "\xFE File written successfully - DIR1\n\r"});
  ops.push_back({OpKind::kForeground, 3, ""});
  ops.push_back(
      {OpKind::kText, 0, "\xFE File written successfully - DIR1G\n\r"});
  ops.push_back({OpKind::kForeground, 9, ""});
  ops.push_back({OpKind::kText, 0, "\xF0 Fylox completed\n\r"});
  return merged(ops);
}

namespace {

// As wide as a report row, 74 columns. It must stay defined above the two reports, since globals
// in one source file are initialised in order and both copy it.
const std::string kRule(74, '\xC4');

}  // namespace

const char kWhen[] = "<when>";

std::string start_line(const std::vector<std::string>& arguments) {
  std::string line = "── " + std::string(kWhen) + " ── fylox";
  for (const std::string& argument : arguments) line += " " + argument;
  return line + "\n";
}

std::string date_marked(const std::string& log) {
  const std::string rule = "── ";
  // "YYYY-MM-DD HH:MM:SS +HHMM", each field checked against its range.
  constexpr size_t kDateLength = 25;
  // On a log shorter than the rule, compare just finds a difference. The length test keeps the
  // later offsets inside the string, where compare would otherwise throw.
  if (log.compare(0, rule.size(), rule) != 0 ||
      log.size() < rule.size() + kDateLength) {
    return log;
  }
  const std::string date = log.substr(rule.size(), kDateLength);
  // Here "d" stands for a digit, "s" for a sign, and any other character for itself.
  const char* const shape = "dddd-dd-dd dd:dd:dd sdddd";
  for (size_t i = 0; i < kDateLength; ++i) {
    const char c = date[i];
    const bool fits = shape[i] == 'd'   ? c >= '0' && c <= '9'
                      : shape[i] == 's' ? c == '+' || c == '-'
                                        : c == shape[i];
    if (!fits) return log;
  }
  // Call it only after the loop above, which has proved that these positions hold digits;
  // std::stoi throws on text that is not a number.
  const auto field = [&date](size_t at, size_t length) {
    return std::stoi(date.substr(at, length));
  };
  // Second 60 allows for a leap second, and offset hours reach 14 because local zones go up to
  // UTC+14.
  const bool in_range =
      field(5, 2) >= 1 && field(5, 2) <= 12 && field(8, 2) >= 1 &&
      field(8, 2) <= 31 && field(11, 2) <= 23 && field(14, 2) <= 59 &&
      field(17, 2) <= 60 && field(21, 2) <= 14 && field(23, 2) <= 59;
  const std::string after = " ── fylox";
  if (!in_range ||
      log.compare(rule.size() + kDateLength, after.size(), after) != 0) {
    return log;
  }
  // The remainder starts with the blank before the second rule, so a good line now equals what
  // start_line builds.
  return rule + kWhen + log.substr(rule.size() + kDateLength);
}

std::string start_and_identification_log(
    const std::vector<std::string>& arguments) {
  return start_line(arguments) + "\n≡ Fylox v1.1\n";
}

// Each message one line, no progress counter between the scan's first and
// last lines.
std::string run_log() {
  // The console script's bytes "\xFE" and "\xF0" appear here as "■" and "≡", and its "\n\r" as a
  // plain "\n".
  return start_and_identification_log({"1"}) +
         "% Processing conference 1 - Games and fun\n"
         "#    0/ 250 files -  0% processed...\n"
         "#  250/ 250 files - 100% processed...\n"
         "# Total 6985 MB, 168 files and 504 DLs found in "
         "conference #1\n"
         "■ File written successfully - DIR1\n"
         "■ File written successfully - DIR1G\n"
         "≡ Fylox completed\n";
}

// The second DUP entry is titled too, but the first one takes all of that
// area's files.
const std::string kPlainReport =
    "  # \xBA                Title                \xBA  Files \xBA"
    "        Bytes \xBA    DLs\r\n" +
    kRule + "\r\n" +
    "  1 \xB3 Games and utilities                 \xB3     42 \xB3"
    "1.715.112.294 \xB3    126\r\n"
    "  2 \xB3 Misc                                \xB3     42 \xB3"
    "1.735.860.294 \xB3    126\r\n"
    "  3 \xB3 Tools                               \xB3     42 \xB3"
    "1.756.776.294 \xB3    126\r\n"
    "  4 \xB3 Duplicates                          \xB3     42 \xB3"
    "1.777.860.294 \xB3    126\r\n"
    "  5 \xB3 Duplicates                          \xB3      0 \xB3"
    "            0 \xB3      0\r\n" +
    kRule + "\r\n" +
    "Fylox v1.1 - Quillworks                   "
    "\xBA    168 \xBA"
    "6.985.609.176 \xBA    504\r\n ";

namespace {

std::string ansi_row(const std::string& number, const std::string& title,
                     const std::string& files, const std::string& bytes,
                     const std::string& downloads) {
  // Callers pass fields already padded to their column width; the blank before each bar is added
  // here. The row ends without a reset, so whatever follows must set its own colour.
  return "\x1b[1;32m" + number + " \x1b[0m\xB3 \x1b[1;36m" + title +
         " \x1b[0m\xB3\x1b[1;31m" + files + " \x1b[0m\xB3\x1b[1;35m" + bytes +
         " \x1b[0m\xB3\x1b[1;34m" + downloads + "\r\n";
}

}  // namespace

const std::string kAnsiReport =
    "  \x1b[0;32m# \x1b[1;30m\xBA                \x1b[0;36mTitle"
    "                \x1b[1;30m\xBA  \x1b[0;31mFiles \x1b[1;30m\xBA"
    "        \x1b[0;35mBytes \x1b[1;30m\xBA    \x1b[1;34mDLs\r\n"
    "\x1b[1;30m" +
    kRule + "\r\n" +
    ansi_row("  1", "Games and utilities                ", "     42",
             "1.715.112.294", "    126") +
    ansi_row("  2", "Misc                               ", "     42",
             "1.735.860.294", "    126") +
    ansi_row("  3", "Tools                              ", "     42",
             "1.756.776.294", "    126") +
    ansi_row("  4", "Duplicates                         ", "     42",
             "1.777.860.294", "    126") +
    ansi_row("  5", "Duplicates                         ", "      0",
             "            0", "      0") +
    "\x1b[1;30m" + kRule + "\r\n" +
    "\x1b[1;31mFylox v1.1 - Quillworks                   "
    "\x1b[1;30m\xBA\x1b[0;31m    168 "
    "\x1b[1;30m\xBA\x1b[0;35m6.985.609.176 "
    "\x1b[1;30m\xBA\x1b[0;34m    504\x1b[0m\r\n";

std::vector<std::string> other_files(const std::string& directory) {
  const std::string program = "fylox" + std::string(kExecutableSuffix);
  std::vector<std::string> names;
  for (const std::string& name : file_names_in(directory)) {
    // Matching is exact, case included. Whatever else lies there is returned, reports and leftover
    // temporary files alike, so an empty result shows that a run left nothing behind.
    if (name != program && name != "FYLOX.CFG" && name != "FYLOX.ARE" &&
        name != "CONF.DAT" && name != "FILES.DAT") {
      names.push_back(name);
    }
  }
  return names;
}

const std::vector<std::vector<std::string>> kWrongArgumentCounts = {
    {}, {"1", "2"}, {"1", "2", "3"}};

// The caller must first write both old reports into the board's directory and run the program
// there. The message must end with its own line end, as the exit line is appended directly.
void expect_failed_report(const Board& board, const ChildOutcome& outcome,
                          const std::string& message) {
  EXPECT_EQ(outcome.exit_code, 1);
  const std::string log = outcome.standard_error;
  const std::string tail = message + "■ Exiting\n";
  // Stops here when the log is too short, because the unsigned subtraction below would wrap and
  // substr would throw.
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  EXPECT_EQ(read_file(board.dir / "DIR1"), "old plain");
  EXPECT_EQ(read_file(board.dir / "DIR1G"), "old ansi");
  EXPECT_EQ(other_files(board.dir.path),
            (std::vector<std::string>{"DIR1", "DIR1G"}));
}
