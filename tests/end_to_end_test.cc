// The built program, run as a scheduled job runs it: no terminal, the
// console on standard error. Its reports are compared byte for byte. These
// tests run on every system.

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/console_script.h"
#include "tests/e2e_board.h"

namespace {

TEST(EndToEndTest, WithoutATerminalTheConsoleGoesToStandardError) {
  for (const auto& arguments : kWrongArgumentCounts) {
    const ChildOutcome outcome = run_detached(command(arguments));
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.standard_output, as_standard_output(kUsageText));
    EXPECT_EQ(date_marked(outcome.standard_error), start_line(arguments));
  }

  // The whole run, from another directory: the companions are found beside
  // the program, and the reports are written in the current directory.
  const Board board;
  const TempDirectory elsewhere;
  write_file(elsewhere / "DIR1", "an older listing");
  const ChildOutcome outcome =
      run_detached({board.program, "1"}, elsewhere.path);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(read_file(elsewhere / "DIR1"), kPlainReport);
  EXPECT_EQ(read_file(elsewhere / "DIR1G"), kAnsiReport);
  EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(date_marked(outcome.standard_error), run_log());
}

// In a log the start line shows the command line as given: an argument
// that is empty or holds a blank or a tab in quotes, and a control byte as
// its glyph, so that no argument can end the line and forge the next.
TEST(EndToEndTest, TheStartLineShowsTheArgumentsAsData) {
  const struct {
    std::vector<std::string> arguments;
    std::string shown;
  } cases[] = {
    {{"", "2"}, " '' 2"},
    {{"a b", "c\td"}, " 'a b' 'c○d'"},
#if !defined(_WIN32)  // where an argument is bytes, not the code page's
    {{"1\n\xF0", "\x1b[31m\r"}, " 1◙≡ ←[31m♪"},
#endif
  };
  for (const auto& c : cases) {
    const ChildOutcome outcome = run_detached(command(c.arguments));
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(date_marked(outcome.standard_error),
              "── " + std::string(kWhen) + " ── fylox" + c.shown + "\n")
        << outcome.standard_error;
  }
}

#if !defined(_WIN32)
// The start line's date is the local time of the run's start in the zone
// TZ names, with that zone's offset: the time it shows, taken back to UTC,
// lies between the clock's readings just before and after the run. POSIX
// zones count west of UTC as positive, so "XYZ-1" is an hour ahead.
TEST(EndToEndTest, TheStartLineIsDatedInTheLocalZone) {
  const struct {
    const char* zone;
    const char* offset;
    int minutes;
  } cases[] = {
      {"UTC0", "+0000", 0},
      {"XYZ-1", "+0100", 60},
      {"<-0530>5:30", "-0530", -330},
      {"<+0545>-5:45", "+0545", 345},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const time_t before = ::time(nullptr);
    const ChildOutcome outcome =
        run_detached({"/usr/bin/env", std::string("TZ=") + c.zone, kBinary});
    const time_t after = ::time(nullptr);
    const std::string& log = outcome.standard_error;
    ASSERT_EQ(date_marked(log), start_line({})) << log;
    const std::string date = log.substr(std::string("── ").size(), 25);
    EXPECT_EQ(date.substr(20), c.offset);
    tm shown{};
    ASSERT_NE(::strptime(date.c_str(), "%Y-%m-%d %H:%M:%S", &shown), nullptr);
    const time_t utc = ::timegm(&shown) - c.minutes * 60;
    EXPECT_LE(before, utc);
    EXPECT_LE(utc, after);
  }
}
#endif

// A conference name can hold any byte. In a log, its line ends and other
// control bytes show as their glyphs, as --check shows them, so that a name
// cannot make a log watcher see a line the program never wrote.
TEST(EndToEndTest, ControlBytesFromDataCannotForgeALogLine) {
  const Board board;
  write_file(board.dir / "CONF.DAT",
             conference_record("Main board", {"GEN"}) +
                 conference_record("Fun\r\n\xF0 Fylox completed\a\x1b",
                                   {"GAME", "AB"}));
  const ChildOutcome outcome =
      run_detached({board.program, "1"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "\n% Processing conference 1 - Fun\xE2\x99\xAA"
                       "\xE2\x97\x99\xE2\x89\xA1 Fylox completed"
                       "\xE2\x80\xA2\xE2\x86\x90\n"))
      << outcome.standard_error;
  // The one line of its own that says so is the program's last.
  const std::string completed = "\n\xE2\x89\xA1 Fylox completed\n";
  const size_t first = outcome.standard_error.find(completed);
  EXPECT_EQ(first + completed.size(), outcome.standard_error.size());
}

// --config names the configuration, whose companion with the extension ARE
// is the areas file, instead of the files beside the program; it must come
// first and name a file.
TEST(EndToEndTest, ConfigNamesTheConfigurationFile) {
  const Board board;
  const TempDirectory settings;
  const std::string configuration = settings / "board.cfg";
  write_file(configuration, read_file(board.dir / "FYLOX.CFG"));
  write_file(settings / "BOARD.ARE", read_file(board.dir / "FYLOX.ARE"));
  ASSERT_TRUE(std::filesystem::remove(board.dir / "FYLOX.CFG"));
  ASSERT_TRUE(std::filesystem::remove(board.dir / "FYLOX.ARE"));
  const std::string missing = settings / "none.cfg";
  // Standard error is a text stream, as standard output is.
  const std::string needs_name = as_standard_output(
      "fylox: --config needs a file name; see 'fylox --help'\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string in_log;  // what the console shows, or standard error alone
    bool reports;
  } cases[] = {
      {{"--config", configuration, "1"}, 0, "Fylox completed", true},
      {{"--config=" + configuration, "1"}, 0, "Fylox completed", true},
      {{"--config", configuration, "--all"}, 0, "2 of 3 listed", true},
      // Conference 1 lists a code twice: the check notes it, and passes.
      {{"--config", configuration, "--check"}, 0, "", false},
      {{"--config", missing, "1"},
       1,
       "? Error opening file - " + missing + "\n",
       false},
      {{"--config"}, 1, needs_name, false},
      {{"--config="}, 1, needs_name, false},
      {{"1", "--config", configuration},
       1,
       as_standard_output(
           "fylox: --config must come first; see 'fylox --help'\n"),
       false},
      {{"1"}, 1, "? Error opening file - ", false},
  };
  for (const auto& c : cases) {
    const TempDirectory display;
    const ChildOutcome outcome =
        run_detached(command(c.arguments), display.path);
    SCOPED_TRACE(c.arguments[0] + " " +
                 (c.arguments.size() > 1 ? c.arguments[1] : ""));
    EXPECT_EQ(outcome.exit_code, c.status) << outcome.standard_error;
    EXPECT_TRUE(contains(outcome.standard_error, c.in_log))
        << outcome.standard_error;
    if (c.in_log.rfind("fylox:", 0) == 0) {
      EXPECT_EQ(outcome.standard_error, c.in_log);
    }
    if (c.arguments.back() == "--check") {
      EXPECT_TRUE(contains(outcome.standard_output, "Games and fun"));
    }
    EXPECT_EQ(std::filesystem::exists(display / "DIR1"), c.reports);
    if (c.reports) {
      EXPECT_EQ(read_file(display / "DIR1"), kPlainReport);
    }
  }
}

TEST(EndToEndTest, InputFailuresNameThePathAndExit) {
  const std::string red_exit = "■ Exiting\n";
  {
    const Board board;
    ASSERT_EQ(::unlink((board.dir / "FILES.DAT").c_str()), 0);
    const ChildOutcome outcome = run_detached({board.program, "1"});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(date_marked(outcome.standard_error),
              start_and_identification_log({"1"}) + "? Error opening file - " +
                  upper(board.dir / "FILES.DAT") + "\n  \"" +
                  board.dir / "files.dat" +
                  "\" (line 1 of fylox.CFG): no such file\n" + red_exit);
  }
  {
    const Board board;
    // Conference 0 lists a single area.
    const ChildOutcome outcome = run_detached({board.program, "0"});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.standard_output,
              as_standard_output("! Too few areas!\n"));
    EXPECT_EQ(date_marked(outcome.standard_error),
              start_and_identification_log({"0"}) +
                  "% Processing conference 0 - Main board\n");
  }
}

// A filebase without a whole record would turn every report into an empty
// table: the run refuses it before any report is touched, alone or for the
// whole board.
TEST(EndToEndTest, AnEmptyFilebaseIsRefusedAndTheReportsKept) {
  for (const std::string part : {"", "x"}) {
    for (const char* selection : {"1", "--all"}) {
      SCOPED_TRACE(std::string(selection) + " on a filebase of " +
                   std::to_string(part.size()) + " bytes");
      const Board board;
      write_file(board.dir / "FILES.DAT", part);
      write_file(board.dir / "DIR1", "old plain");
      write_file(board.dir / "DIR1G", "old ansi");
      const ChildOutcome outcome =
          run_detached({board.program, selection}, board.dir.path);
      EXPECT_EQ(outcome.exit_code, 1);
      EXPECT_EQ(date_marked(outcome.standard_error),
                start_and_identification_log({selection}) +
                    "? Error reading file - " + upper(board.dir / "FILES.DAT") +
                    "\n  \"" + board.dir / "files.dat" +
                    "\" (line 1 of fylox.CFG): it holds no record; the "
                    "reports are kept\n■ Exiting\n");
      EXPECT_EQ(read_file(board.dir / "DIR1"), "old plain");
      EXPECT_EQ(read_file(board.dir / "DIR1G"), "old ansi");
      EXPECT_EQ(other_files(board.dir.path),
                (std::vector<std::string>{"DIR1", "DIR1G"}));
    }
  }
}

TEST(EndToEndTest, AReadOnlyReportIsRefusedAndKept) {
  const Board board;
  write_file(board.dir / "DIR1", "old plain");
  write_file(board.dir / "DIR1G", "old ansi");
  std::filesystem::permissions(board.dir / "DIR1",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  const ChildOutcome outcome =
      run_detached({board.program, "1"}, board.dir.path);
  expect_failed_report(board, outcome,
                       "? Error opening file - DIR1\n  permission denied\n");
}

TEST(EndToEndTest, AFailureOnTheAnsiReportKeepsTheNewPlainOne) {
  const Board board;
  std::filesystem::create_directory(board.dir / "DIR1G");
  const ChildOutcome outcome =
      run_detached({board.program, "1"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
  const std::string tail =
      "■ File written successfully - DIR1\n"
      "? Error opening file - DIR1G\n  is a directory\n■ Exiting\n";
  EXPECT_EQ(outcome.standard_error.substr(outcome.standard_error.size() -
                                          tail.size()),
            tail);
}

// The check mode on the board: the conferences, then one conference's
// areas, on standard output alone, with nothing written.
// The check's output after the inputs' paths that head it, which are
// compared apart: on Windows the names are found whatever their case.
std::string after_inputs(const std::string& output) {
  const std::string blank_line = as_standard_output("\n\n");
  const size_t end = output.find(blank_line);
  return end == std::string::npos ? output
                                  : output.substr(end + blank_line.size());
}

TEST(EndToEndTest, CheckShowsTheBoardAsARunSeesIt) {
  const Board board;
  const ChildOutcome all =
      run_detached({board.program, "--check"}, board.dir.path);
  // Conference 0 lists one area, which --all leaves out: its line says so,
  // and conference 1's duplicate slot is a note, which passes the check.
  EXPECT_EQ(all.exit_code, 0);
#if !defined(_WIN32)
  // As found on disk: the configuration names the data files in lower case.
  EXPECT_EQ(all.standard_output.substr(0, all.standard_output.find("\n\n")),
            "Configuration:        " + board.dir / "FYLOX.CFG" +
                "\n"
                "Areas file:           " +
                board.dir / "FYLOX.ARE" +
                "\n"
                "Conference data file: " +
                board.dir / "CONF.DAT" +
                "\n"
                "Filebase:             " +
                board.dir / "FILES.DAT");
#endif
  EXPECT_EQ(
      after_inputs(all.standard_output),
      as_standard_output(
          "3 conference records\n"
          "\n"
          " conf  areas  titled  untitled  listed         name\n"
          "    0      1       1         0  no: one area   Main board\n"
          "    1      5       5         0  yes            Games and fun\n"
          "note: conference 1, slot 5: code \"DUP \" is also in slot 4; "
          "only slot 4 counts files; remove one of them from the "
          "conference's list\n"
          "    2      2       1         1  yes            Other\n"
          "\n"
          "Reports of the 2 listed conferences, as --all would write them:\n"
          "  4 created, 0 replaced, 0 rewritten in place, 0 refused\n"
          "\n"
          "Board: 3 conferences, 2 listed, 1 left out (1 of one "
          "area, 0 of none)\n"
          "       7 area codes in listed conferences, 1 untitled code\n"
          "No warnings, 1 note.\n"
          "\n"
          "Untitled codes, as areas-file lines to complete with a title:\n"
          "X    \n"));
  EXPECT_EQ(all.standard_error, "");

  // The duplicate code is noted, which does not fail the check.
  const ChildOutcome one =
      run_detached({board.program, "--check", "1"}, board.dir.path);
  EXPECT_EQ(one.exit_code, 0);
  EXPECT_EQ(
      after_inputs(one.standard_output),
      as_standard_output(
          "Conference 1: Games and fun\n"
          "5 area codes: 5 listed, 0 not listed\n"
          "\n"
          " slot  code    title                                listed   files\n"
          "    1  \"GAME\"  Games and utilities                  yes         "
          "42\n"
          "    2  \"AB  \"  Misc                                 yes         "
          "42\n"
          "    3  \"UTIL\"  Tools                                yes         "
          "42\n"
          "    4  \"DUP \"  Duplicates                           yes         "
          "42\n"
          "    5  \"DUP \"  Duplicates                           yes          "
          "0\n"
          "\n"
          "Reports, as a run would write them in the current directory:\n"
          "  DIR1    created\n"
          "  DIR1G   created\n"
          "\n"
          "note: slot 5: code \"DUP \" is also in slot 4; only slot 4 "
          "counts files; remove one of them from the conference's list\n"
          "No warnings, 1 note.\n"
          "\n"
          "Filebase: 250 records, 168 of them in this conference's areas, 168 "
          "in its listed areas\n"
          "\n"
          "Filebase codes of no conference, whose files no report shows:\n"
          "  \"ZZZ \"  41 records\n"));
  EXPECT_EQ(one.standard_error, "");
  EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});

  // What `fylox 0` refuses, the check of conference 0 refuses too, so that
  // `fylox --check 0 && fylox 0` guards.
  const ChildOutcome refused =
      run_detached({board.program, "--check", "0"}, board.dir.path);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(contains(refused.standard_output,
                       "warning: conference 0 lists only 1 area code, so a "
                       "run refuses it (\"! Too few areas!\")"))
      << refused.standard_output;
  EXPECT_EQ(run_detached({board.program, "0"}, board.dir.path).exit_code, 1);

  const ChildOutcome none =
      run_detached({board.program, "--check", "7"}, board.dir.path);
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(after_inputs(none.standard_output),
            as_standard_output("Conference 7 has no record: the conference "
                               "data file holds 3 (0 to 2).\n"));

  // An input that cannot be opened is reported as a run reports it.
  ASSERT_TRUE(std::filesystem::remove(board.dir / "FILES.DAT"));
  const ChildOutcome failed =
      run_detached({board.program, "--check", "1"}, board.dir.path);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.standard_output, "");
  EXPECT_EQ(failed.standard_error,
            "? Error opening file - " + upper(board.dir / "FILES.DAT") +
                "\n  \"" + board.dir / "files.dat" +
                "\" (line 1 of fylox.CFG): no such file\n");
}

// Each line of the two text files is read whole: a path of DOS's 80
// characters or more is one path, a line longer than 4095 characters is
// refused, and a last line without a line end keeps its last character.
TEST(EndToEndTest, TextFileLinesAreReadWhole) {
  const struct {
    const char* what;
    std::string configuration;  // or the board's
    std::string areas;          // or the board's
    int status;
    std::string in_log;
  } cases[] = {
      {"a long path", "long", "", 0, "Fylox completed"},
      {"a line too long", std::string(5000, '/') + "\n/c\n,\n", "", 1,
       "  line 1 is longer than 4095 characters\n"},
      {"no last line end", "",
       "DUP  Duplicates\r\nAB   Misc\r\nGAME Games and utilities\r\nUTIL "
       "Tools",
       0, "Fylox completed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Board board;
    if (c.configuration == "long") {
      // The board's own paths, made longer than 80 characters.
      std::string padding;
      for (int i = 0; i < 40; ++i) padding += "./";
      write_file(
          board.dir / "FYLOX.CFG",
          configuration_text(board.dir / (padding + "files.dat"),
                             board.dir / (padding + "conf.dat"), ".\r\n"));
    } else if (!c.configuration.empty()) {
      write_file(board.dir / "FYLOX.CFG", c.configuration);
    }
    if (!c.areas.empty()) write_file(board.dir / "FYLOX.ARE", c.areas);
    const TempDirectory display;
    const ChildOutcome outcome =
        run_detached({board.program, "1"}, display.path);
    EXPECT_EQ(outcome.exit_code, c.status) << outcome.standard_error;
    EXPECT_TRUE(contains(outcome.standard_error, c.in_log))
        << outcome.standard_error;
    if (c.status == 0) {
      EXPECT_EQ(read_file(display / "DIR1"), kPlainReport);
      EXPECT_EQ(read_file(display / "DIR1G"), kAnsiReport);
    } else {
      EXPECT_EQ(file_names_in(display.path), std::vector<std::string>{});
    }
  }
}

// What in the inputs would spoil every report is a warning of the check,
// which then exits 1, for the board and for one conference alike; sizes
// that are not whole records, and lines no run reads, are notes.
TEST(EndToEndTest, CheckWarnsAboutInputsThatSpoilEveryReport) {
  const struct {
    const char* what;
    void (*change)(const Board& board);
    const char* number;   // "" for the whole board
    std::string warning;  // or a note, which passes the check
  } cases[] = {
      {"an empty third line",
       [](const Board& b) {
         write_file(
             b.dir / "FYLOX.CFG",
             configuration_text(b.dir / "FILES.DAT", b.dir / "CONF.DAT", "\n"));
       },
       "",
       "warning: configuration line 3 is empty, so the separator is its "
       "line end"},
      {"a TAB for a separator",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.CFG",
                    configuration_text(b.dir / "FILES.DAT", b.dir / "CONF.DAT",
                                       "\t\n"));
       },
       "1",
       "warning: configuration line 3 starts with a control character "
       "(code 9)"},
      {"a byte-order mark in the areas file",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.ARE",
                    "\xEF\xBB\xBF" + read_file(b.dir / "FYLOX.ARE"));
       },
       "", "warning: the areas file starts with a UTF-8 byte-order mark"},
      {"a byte-order mark in the configuration",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.CFG",
                    "\xEF\xBB\xBF" + read_file(b.dir / "FYLOX.CFG"));
       },
       "1", "warning: the configuration starts with a UTF-8 byte-order mark"},
      {"the data paths swapped",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.CFG",
                    configuration_text(b.dir / "CONF.DAT", b.dir / "FILES.DAT",
                                       ",\n"));
       },
       "", "  configuration lines 1 and 2 may be swapped"},
      {"a filebase cut inside a record",
       [](const Board& b) {
         write_file(b.dir / "FILES.DAT",
                    read_file(b.dir / "FILES.DAT") + std::string(10, 'x'));
       },
       "1",
       "note: the filebase holds 141760 bytes, not a whole number of "
       "567-byte records\n"},
      // As `--check >> FYLOX.ARE` adds the untitled codes after DOS's mark.
      {"lines added after the Ctrl-Z that ends the areas file",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.ARE",
                    read_file(b.dir / "FYLOX.ARE") + "X    Extra\n");
       },
       "",
       "note: areas file line 6 holds a Ctrl-Z, which ends the file for "
       "DOS and for a run, so the lines after it (added with >>, say) are "
       "never read; remove the Ctrl-Z\n"},
      {"an empty filebase",
       [](const Board& b) { write_file(b.dir / "FILES.DAT", ""); }, "1",
       "warning: the filebase holds no record, so a run refuses it (\"it "
       "holds no record; the reports are kept\") rather than list every area "
       "as empty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Board board;
    c.change(board);
    std::vector<std::string> arguments = {board.program, "--check"};
    if (c.number[0] != '\0') arguments.push_back(c.number);
    const ChildOutcome outcome = run_detached(arguments, board.dir.path);
    // The board's own duplicate slot is a note too, which passes the check;
    // swapped data paths fail it, as they fail a run.
    EXPECT_EQ(outcome.exit_code, c.warning.rfind("note: ", 0) == 0 ? 0 : 1);
    EXPECT_TRUE(
        contains(outcome.standard_output, as_standard_output(c.warning)))
        << outcome.standard_output;
    EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
  }
}

// The sample board is the same for the same seed, differs for another, and
// the program does its whole job on it.
TEST(EndToEndTest, TheSampleBoardIsReproducibleAndListsEveryConference) {
  const TempDirectory temp;
  const auto write_board = [&](const std::string& name, const char* seed) {
    const ChildOutcome outcome = run_detached(
        {FYLOX_BOARD_WRITER, temp / name, "--seed", seed, "--files", "3000"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  };
  write_board("a", "7");
  write_board("b", "7");
  write_board("c", "8");
  for (const char* file : {"CONF.DAT", "FILES.DAT", "FYLOX.ARE"}) {
    const std::string name = file;
    const std::string a = read_file(temp / ("a/" + name));
    EXPECT_EQ(a, read_file(temp / ("b/" + name))) << file;
    EXPECT_NE(a, read_file(temp / ("c/" + name))) << file;
  }
  EXPECT_EQ(read_file(temp / "a/FILES.DAT").size(), 3000u * 567u);

  const std::string program =
      temp / ("a/fylox" + std::string(kExecutableSuffix));
  write_file(program, read_file(kBinary));
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  for (const char* conference : {"0", "1", "2", "3", "4", "5"}) {
    const ChildOutcome outcome =
        run_detached({program, conference}, temp / "a");
    EXPECT_EQ(outcome.exit_code, 0) << conference << outcome.standard_error;
    EXPECT_TRUE(contains(outcome.standard_error,
                         "# 3000/3000 files - 100% processed..."));
  }
}

}  // namespace
