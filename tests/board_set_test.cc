// The board's own files and the JSON of one conference, written by the
// built program on a board of the cases that matter: a conference left out,
// one with no titled area and a name of control bytes, downloads of 65535,
// totals past 32 bits. Every byte is compared with what is written out
// here by hand.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"

namespace {

// Conference 2's name: control bytes, quotes, a backslash, DEL and 0xFF,
// longer than the board's table shows.
const std::string kOddName =
    "Esc\x1b[31m Cr\r Lf\n Ff\x0c \"q\" \\ \x7f\xff and more";

struct SetBoard : Board {
  SetBoard() {
    write_file(dir / "CONF.DAT",
               conference_record("Main", {"GAME", "AB"}) +
                   conference_record("Lonely", {"GAME"}) +
                   conference_record(kOddName, {"NONE", "NIL"}) +
                   conference_record("Big", {"BIG", "GAME", "ESC"}));
    write_file(dir / "FYLOX.ARE",
               "GAME Games\r\nAB   Letters & <more>\r\nBIG  Big files\r\n"
               "ESC  Esc\x1b[1m \"t\" \\\r\n\x1A");
    write_file(dir / "FILES.DAT", filebase_record(1000, 1, "GAME") +
                                      filebase_record(2500000, 65535, "AB") +
                                      filebase_record(3000000000u, 7, "BIG") +
                                      filebase_record(3000000000u, 7, "BIG"));
  }
};

const std::string kRule(76, '\xC4');

// A row as the board's table is laid out, from its layout's own terms.
std::string plain_row(int number, const char* name, const char* files,
                      const char* bytes, const char* downloads) {
  char row[256];
  std::snprintf(row, sizeof row,
                "%5d \xB3 %-24.24s \xB3%10s \xB3%17s \xB3%11s\r\n", number,
                name, files, bytes, downloads);
  return row;
}

std::string ansi_row(int number, const char* name, const char* files,
                     const char* bytes, const char* downloads) {
  char row[512];
  std::snprintf(row, sizeof row,
                "\x1b[1;32m%5d \x1b[0m\xB3 \x1b[1;36m%-24.24s \x1b[0m\xB3"
                "\x1b[1;31m%10s \x1b[0m\xB3\x1b[1;35m%17s \x1b[0m\xB3"
                "\x1b[1;34m%11s\r\n",
                number, name, files, bytes, downloads);
  return row;
}

const char kShownOddName[] = "Esc?[31m Cr? Lf? Ff? \"q\"";

const std::string kPlainSummary =
    "    # \xBA        Conference        \xBA     Files \xBA            Bytes "
    "\xBA        DLs\r\n" +
    kRule + "\r\n" + plain_row(0, "Main", "2", "2.501.000", "0") +
    plain_row(2, kShownOddName, "0", "0", "0") +
    plain_row(3, "Big", "3", "6.000.001.000", "15") + kRule + "\r\n" +
    "Fylox v1.1 - Quillworks          \xBA         5 \xBA    6.002.502.000 "
    "\xBA         15\r\n";

const std::string kAnsiSummary =
    "    \x1b[0;32m# \x1b[1;30m\xBA        \x1b[0;36mConference        "
    "\x1b[1;30m\xBA     \x1b[0;31mFiles \x1b[1;30m\xBA            "
    "\x1b[0;35mBytes \x1b[1;30m\xBA        \x1b[1;34mDLs\r\n"
    "\x1b[1;30m" +
    kRule + "\r\n" + ansi_row(0, "Main", "2", "2.501.000", "0") +
    ansi_row(2, kShownOddName, "0", "0", "0") +
    ansi_row(3, "Big", "3", "6.000.001.000", "15") + "\x1b[1;30m" + kRule +
    "\r\n" +
    "\x1b[1;31mFylox v1.1 - Quillworks          "
    "\x1b[1;30m\xBA\x1b[0;31m         5 \x1b[1;30m\xBA\x1b[0;35m    "
    "6.002.502.000 \x1b[1;30m\xBA\x1b[0;34m         15\x1b[0m\r\n";

const std::string kMainJson =
    "    {\n"
    "      \"number\": 0,\n"
    "      \"name\": \"Main\",\n"
    "      \"files\": 2,\n"
    "      \"bytes\": 2501000,\n"
    "      \"downloads\": 0,\n"
    "      \"areas\": [\n"
    "        {\"number\": 1, \"code\": \"GAME\", \"title\": \"Games\", "
    "\"files\": 1, \"bytes\": 1000, \"downloads\": 1},\n"
    "        {\"number\": 2, \"code\": \"AB  \", \"title\": \"Letters & "
    "<more>\", \"files\": 1, \"bytes\": 2500000, \"downloads\": -1}\n"
    "      ]\n"
    "    }";

// The glyphs: ESC ←, CR ♪, LF ◙, FF ♀, DEL ⌂, 0xFF a no-break space.
const std::string kBoardJson =
    "{\n"
    "  \"format\": 1,\n"
    "  \"program\": \"Fylox v1.1\",\n"
    "  \"conferences\": [\n" +
    kMainJson +
    ",\n"
    "    {\n"
    "      \"number\": 2,\n"
    "      \"name\": \"Esc\xE2\x86\x90[31m Cr\xE2\x99\xAA Lf\xE2\x97\x99 "
    "Ff\xE2\x99\x80 \\\"q\\\" \\\\ \xE2\x8C\x82\xC2\xA0 and more\",\n"
    "      \"files\": 0,\n"
    "      \"bytes\": 0,\n"
    "      \"downloads\": 0,\n"
    "      \"areas\": []\n"
    "    },\n"
    "    {\n"
    "      \"number\": 3,\n"
    "      \"name\": \"Big\",\n"
    "      \"files\": 3,\n"
    "      \"bytes\": 6000001000,\n"
    "      \"downloads\": 15,\n"
    "      \"areas\": [\n"
    "        {\"number\": 1, \"code\": \"BIG \", \"title\": \"Big files\", "
    "\"files\": 2, \"bytes\": 6000000000, \"downloads\": 14},\n"
    "        {\"number\": 2, \"code\": \"GAME\", \"title\": \"Games\", "
    "\"files\": 1, \"bytes\": 1000, \"downloads\": 1},\n"
    "        {\"number\": 3, \"code\": \"ESC \", \"title\": "
    "\"Esc\xE2\x86\x90[1m \\\"t\\\" \\\\\", \"files\": 0, \"bytes\": 0, "
    "\"downloads\": 0}\n"
    "      ]\n"
    "    }\n"
    "  ],\n"
    "  \"files\": 5,\n"
    "  \"bytes\": 6002502000,\n"
    "  \"downloads\": 15\n"
    "}\n";

const std::string kConferenceJson =
    "{\n"
    "  \"format\": 1,\n"
    "  \"program\": \"Fylox v1.1\",\n"
    "  \"conferences\": [\n" +
    kMainJson +
    "\n"
    "  ],\n"
    "  \"files\": 2,\n"
    "  \"bytes\": 2501000,\n"
    "  \"downloads\": 0\n"
    "}\n";

// `text` without its escape sequences (ESC [ parameters m).
std::string without_escapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i = text.find('m', i);
      continue;
    }
    out += text[i];
  }
  return out;
}

const char kWritten[] = "\xE2\x96\xA0 File written successfully - ";

// Whether Python's json and jq both read `path`, and it keeps to the
// schema in docs/ (the test setup installs python3, its jsonschema and jq).
#if !defined(_WIN32)
void expect_json_readers_read(const std::string& path) {
  const ChildOutcome python = run_detached(
      {"/bin/sh", "-c",
       "exec python3 -c 'import json, sys, jsonschema\n"
       "jsonschema.validate(json.load(open(sys.argv[1], encoding=\"utf-8\")),\n"
       "                    json.load(open(sys.argv[2])))' \"$0\" \"$1\"",
       path, std::string(FYLOX_SOURCE_DIR) + "/docs/fylox.schema.json"});
  EXPECT_EQ(python.exit_code, 0) << python.standard_error;
  const ChildOutcome jq =
      run_detached({"/bin/sh", "-c", "jq -e .format \"$0\" >/dev/null", path});
  EXPECT_EQ(jq.exit_code, 0) << jq.standard_error;
}
#endif

TEST(BoardSetTest, TheBoardsFilesFollowItsConferences) {
  const SetBoard board;
  const TempDirectory display;
  const ChildOutcome outcome = run_detached(
      {board.program, "--all", "--summary", "--json"}, display.path);
  ASSERT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(display / "DIRALL"), kPlainSummary);
  EXPECT_EQ(read_file(display / "DIRALLG"), kAnsiSummary);
  EXPECT_EQ(without_escapes(read_file(display / "DIRALLG")),
            read_file(display / "DIRALL"));
  EXPECT_EQ(read_file(display / "DIRALL.json"), kBoardJson);
  // The conferences' lines as before, then the board's, in the set's
  // order, and the count of every file.
  const std::string log = outcome.standard_error;
  const std::string tail =
      std::string(kWritten) + "DIR3G\n" +
      "# Total 6002 MB, 5 files and 15 DLs found in 3 conferences\n" +
      kWritten + "DIRALL\n" + kWritten + "DIRALLG\n" + kWritten +
      "DIRALL.json\n" + "\xE2\x89\xA1 9 reports written for 3 conferences\n" +
      "\xE2\x89\xA1 Fylox completed\n";
  EXPECT_EQ(log.substr(log.size() - std::min(log.size(), tail.size())), tail)
      << log;
  EXPECT_EQ(
      file_names_in(display.path),
      (std::vector<std::string>{"DIR0", "DIR0G", "DIR2", "DIR2G", "DIR3",
                                "DIR3G", "DIRALL", "DIRALL.json", "DIRALLG"}));
#if !defined(_WIN32)
  expect_json_readers_read(display / "DIRALL.json");
#endif
}

// Each option alone writes its own files and no other; the reports are
// those of a run without it.
TEST(BoardSetTest, EachOptionWritesItsOwnFiles) {
  const SetBoard board;
  const TempDirectory plain;
  ASSERT_EQ(run_detached({board.program, "--all"}, plain.path).exit_code, 0);
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> added;
  } cases[] = {
      {{"--summary", "--all"}, {"DIRALL", "DIRALLG"}},
      {{"--all", "--json"}, {"DIRALL.json"}},
  };
  for (const auto& c : cases) {
    const TempDirectory display;
    std::vector<std::string> argv = c.arguments;
    argv.insert(argv.begin(), board.program);
    const ChildOutcome outcome = run_detached(argv, display.path);
    SCOPED_TRACE(c.arguments[0]);
    ASSERT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    std::vector<std::string> expected = file_names_in(plain.path);
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(file_names_in(display.path), expected);
    for (const std::string& name : file_names_in(plain.path)) {
      EXPECT_EQ(read_file(display / name), read_file(plain / name)) << name;
    }
  }
  const TempDirectory summary;
  ASSERT_EQ(run_detached({board.program, "--all", "--summary"}, summary.path)
                .exit_code,
            0);
  EXPECT_EQ(read_file(summary / "DIRALL"), kPlainSummary);
}

TEST(BoardSetTest, OneConferencesJsonFollowsItsReports) {
  const SetBoard board;
  const TempDirectory display;
  const ChildOutcome outcome =
      run_detached({board.program, "--json", "0"}, display.path);
  ASSERT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(display / "DIR0.json"), kConferenceJson);
  EXPECT_TRUE(contains(outcome.standard_error,
                       std::string(kWritten) + "DIR0G\n" + kWritten +
                           "DIR0.json\n\xE2\x89\xA1 Fylox completed\n"))
      << outcome.standard_error;
  EXPECT_EQ(file_names_in(display.path),
            (std::vector<std::string>{"DIR0", "DIR0.json", "DIR0G"}));
#if !defined(_WIN32)
  expect_json_readers_read(display / "DIR0.json");
#endif
}

// A conference a run refuses (too few areas, no record) is refused before
// any file, its JSON included.
TEST(BoardSetTest, ARefusedConferenceWritesNoJson) {
  const SetBoard board;
  const struct {
    const char* number;
    const char* words;
  } cases[] = {
      {"1", "! Too few areas!"},
      {"-3", "! Conference -3 has no record"},
      {"9", "! Conference 9 has no record"},
  };
  for (const auto& c : cases) {
    const TempDirectory display;
    const ChildOutcome outcome =
        run_detached({board.program, c.number, "--json"}, display.path);
    SCOPED_TRACE(c.number);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(
        contains(outcome.standard_output + outcome.standard_error, c.words))
        << outcome.standard_output << outcome.standard_error;
    EXPECT_EQ(file_names_in(display.path), std::vector<std::string>{});
  }
}

// The first file of a set that fails ends its set, the files after it
// kept as they were; the board's set is written even when a conference's
// failed, and the count names each.
TEST(BoardSetTest, AFailedFileEndsItsSetAndOthersGoOn) {
  const SetBoard board;
  const TempDirectory display;
  write_file(display / "DIRALLG", "old ansi");
  write_file(display / "DIRALL.json", "old json");
  std::filesystem::create_directory(display / "DIRALL");
  std::filesystem::create_directory(display / "DIR2G");
  const ChildOutcome outcome = run_detached(
      {board.program, "--all", "--summary", "--json"}, display.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(read_file(display / "DIRALLG"), "old ansi");
  EXPECT_EQ(read_file(display / "DIRALL.json"), "old json");
  const std::string log = outcome.standard_error;
  EXPECT_TRUE(contains(log,
                       "# Total 6002 MB, 5 files and 15 DLs found in 3 "
                       "conferences\n? Error opening file - DIRALL\n  is a "
                       "directory\n! 4 of 9 reports not written: DIR2G (is a "
                       "directory), DIRALL (is a directory)\n"))
      << log;

  // One conference's set ends at its failed report; the JSON after it
  // keeps its old file.
  const TempDirectory single;
  write_file(single / "DIR0.json", "old json");
  std::filesystem::create_directory(single / "DIR0G");
  const ChildOutcome alone =
      run_detached({board.program, "0", "--json"}, single.path);
  EXPECT_EQ(alone.exit_code, 1);
  EXPECT_EQ(read_file(single / "DIR0.json"), "old json");
  EXPECT_TRUE(contains(alone.standard_error,
                       "? Error opening file - DIR0G\n  is a directory\n"
                       "\xE2\x96\xA0 Exiting\n"))
      << alone.standard_error;
}

#if !defined(_WIN32)
// A board file with another name (the web server's copy, a hard link) is
// rewritten in place, as a report is, and said so; its content, which
// comes in parts, is whole.
TEST(BoardSetTest, ABoardFileWithOtherLinksIsRewrittenInPlace) {
  const SetBoard board;
  const TempDirectory display;
  write_file(display / "DIRALL.json", "old json");
  std::filesystem::create_hard_link(display / "DIRALL.json",
                                    display / "board.json");
  const ChildOutcome outcome =
      run_detached({board.program, "--all", "--json"}, display.path);
  ASSERT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(display / "DIRALL.json"), kBoardJson);
  EXPECT_EQ(read_file(display / "board.json"), kBoardJson);
  EXPECT_TRUE(contains(outcome.standard_error,
                       std::string(kWritten) +
                           "DIRALL.json\n  rewritten in place: it has other "
                           "links\n"))
      << outcome.standard_error;
  EXPECT_EQ(file_names_in(display.path),
            (std::vector<std::string>{"DIR0", "DIR0G", "DIR2", "DIR2G", "DIR3",
                                      "DIR3G", "DIRALL.json", "board.json"}));
}
#endif

// A board with no conference to list writes no board file, and keeps the
// old ones.
TEST(BoardSetTest, NoConferenceListedWritesNoBoardFile) {
  const SetBoard board;
  write_file(board.dir / "CONF.DAT", conference_record("Lonely", {"GAME"}));
  const TempDirectory display;
  write_file(display / "DIRALL", "old");
  const ChildOutcome outcome = run_detached(
      {board.program, "--all", "--summary", "--json"}, display.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_TRUE(
      contains(outcome.standard_error, "! No conference has two or more areas"))
      << outcome.standard_error;
  EXPECT_EQ(file_names_in(display.path), std::vector<std::string>{"DIRALL"});
  EXPECT_EQ(read_file(display / "DIRALL"), "old");
}

// The fields of a table line between its column lines `bar`, blanks
// trimmed.
std::vector<std::string> fields_of(const std::string& line, char bar) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t at = 0; at <= line.size(); ++at) {
    if (at < line.size() && line[at] != bar) continue;
    std::string field = line.substr(from, at - from);
    field.erase(0, field.find_first_not_of(' '));
    field.erase(field.find_last_not_of(" \r\n") + 1);
    fields.push_back(field);
    from = at + 1;
  }
  return fields;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos;
       from = at + 1, at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
  }
  return lines;
}

// On random boards the board's table holds each listed conference's
// totals as its DIR<n> footer shows them, DIRALLG is DIRALL coloured, and
// each conference's JSON, as a run of it alone writes it, is the board's
// JSON's object for it.
TEST(BoardSetTest, RandomBoardsAgreeWithEachConferencesOwnFiles) {
  for (const char* seed : {"3", "17", "2027"}) {
    SCOPED_TRACE(seed);
    const TempDirectory board;
    ASSERT_EQ(run_detached({FYLOX_BOARD_WRITER, board.path, "--seed", seed,
                            "--files", "3000", "--conferences", "9"})
                  .exit_code,
              0);
    const std::string program =
        board / ("fylox" + std::string(kExecutableSuffix));
    write_file(program, read_file(kBinary));
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const TempDirectory display;
    const ChildOutcome outcome =
        run_detached({program, "--all", "--summary", "--json"}, display.path);
    ASSERT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    const std::string plain = read_file(display / "DIRALL");
    EXPECT_EQ(without_escapes(read_file(display / "DIRALLG")), plain);
    const std::string json = read_file(display / "DIRALL.json");
    const std::vector<std::string> lines = lines_of(plain);
    ASSERT_GE(lines.size(), 5u);
    for (size_t i = 2; i + 2 < lines.size(); ++i) {
      const std::vector<std::string> row = fields_of(lines[i], '\xB3');
      ASSERT_EQ(row.size(), 5u) << lines[i];
      const std::string report = read_file(display / ("DIR" + row[0]));
      const std::string footer = report.substr(report.rfind("Fylox v1.1"));
      const std::vector<std::string> totals = fields_of(footer, '\xBA');
      ASSERT_EQ(totals.size(), 4u) << footer;
      EXPECT_EQ(std::vector<std::string>(row.begin() + 2, row.end()),
                std::vector<std::string>(totals.begin() + 1, totals.end()))
          << "conference " << row[0];
      const TempDirectory alone;
      ASSERT_EQ(run_detached({program, row[0], "--json"}, alone.path).exit_code,
                0);
      const std::string own = read_file(alone / ("DIR" + row[0] + ".json"));
      const std::string start = "  \"conferences\": [\n";
      const size_t from = own.find(start) + start.size();
      const std::string object = own.substr(from, own.find("\n  ],\n") - from);
      EXPECT_NE(json.find(object), std::string::npos)
          << "conference " << row[0];
    }
#if !defined(_WIN32)
    expect_json_readers_read(display / "DIRALL.json");
#endif
  }
}

}  // namespace
