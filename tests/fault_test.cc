// The built program under faults, end to end: input files that change,
// vanish or cannot be read while it works, signals at any moment, hostile
// data, and memory checking. Whatever happens, it must end with a clear
// message and status, and the reports callers read must stay whole: the
// old ones, or complete new ones, and no temporary file beside them.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"
#include "tests/screen.h"

namespace {

const char* signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGALRM:
      return "SIGALRM";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGPROF:
      return "SIGPROF";
    case SIGVTALRM:
      return "SIGVTALRM";
    default:
      return "?";
  }
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The log of a run that `signal_number` ended ends in the line that says
// so, on a line of its own, and says it once; a signal that came before
// the console opened leaves the log empty. The whole board's line, once it
// knows how many conferences it lists, says how far it got, which is what
// the log shows above it.
void expect_log_interrupted(const std::string& log, int signal_number) {
  if (log.empty()) return;
  const std::string start =
      std::string("! Interrupted by ") + signal_name(signal_number);
  size_t line_at = std::string::npos;
  const size_t at = log.rfind("\n" + start);
  if (at != std::string::npos) {
    line_at = at + 1;
  } else if (log.compare(0, start.size(), start) == 0) {
    line_at = 0;
  }
  ASSERT_NE(line_at, std::string::npos)
      << log.substr(log.size() > 300 ? log.size() - 300 : 0);
  const std::string line = log.substr(line_at);
  EXPECT_TRUE(ends_with(line, "\n")) << line;
  EXPECT_EQ(count_of(line, "\n"), 1u) << line;
  EXPECT_EQ(count_of(log, "Interrupted"), 1u);
  if (line == start + "\n") return;
  int done = -1, listed = -1, written = -1, reports = -1;
  ASSERT_EQ(std::sscanf(line.c_str() + start.size(),
                        " after %d of %d conferences (%d of %d reports "
                        "written)",
                        &done, &listed, &written, &reports),
            4)
      << line;
  // A conference is counted once all its lines are shown: the signal may
  // have cut the last one's short.
  const std::string before = log.substr(0, line_at);
  const std::string named = "\n% Processing conference ";
  const size_t shown = count_of(before, named);
  const std::string counted = static_cast<size_t>(done) + 1 == shown
                                  ? before.substr(0, before.rfind(named))
                                  : before;
  EXPECT_EQ(count_of(counted, named), static_cast<size_t>(done)) << before;
  EXPECT_EQ(count_of(counted, "File written successfully"),
            static_cast<size_t>(written))
      << before;
  EXPECT_EQ(reports, 2 * listed) << line;
  EXPECT_TRUE(contains(before, "% Processing all conferences - " +
                                   std::to_string(listed) + " of "))
      << before;
}

// The log of a run that ended by itself, as it always ended.
void expect_log_whole(const std::string& log) {
  EXPECT_TRUE(ends_with(log, "\n\xE2\x89\xA1 Fylox completed\n"))
      << log.substr(log.size() > 300 ? log.size() - 300 : 0);
  EXPECT_EQ(count_of(log, "Interrupted"), 0u);
}

// A board whose conference 0 lists GAME, AB and NEW, with `count` records
// of GAME and AB and of another conference's area, and the reports of an
// earlier run beside it. Anyone may enter the directory, so that the
// program can also run as another user.
struct FaultBoard {
  explicit FaultBoard(int count) {
    ::chmod(dir.path.c_str(), 0755);
    program = dir / "fylox";
    write_file(program, read_file(kBinary));
    ::chmod(program.c_str(), 0755);
    std::string filebase;
    const char* codes[] = {"GAME", "AB", "OTHR"};
    for (int i = 0; i < count; ++i) {
      filebase += filebase_record(1000, 1, codes[i % 3]);
    }
    BoardFiles files;
    files.configuration =
        configuration_text(dir / "files.dat", dir / "conf.dat", ",\n");
    files.areas = "GAME Games\r\nAB   Misc\r\nNEW  New uploads\r\n";
    files.conference_data = conference_record("Main", {"GAME", "AB", "NEW"}) +
                            conference_record("Other", {"OTHR", "X"});
    files.filebase = filebase;
    lay_out_board(dir.path, files);
    write_file(dir / "DIR0", "old plain");
    write_file(dir / "DIR0G", "old ansi");
    // Readable by anyone whatever the umask, for the run as another user.
    for (const char* name :
         {"FYLOX.CFG", "FYLOX.ARE", "CONF.DAT", "FILES.DAT", "DIR0", "DIR0G"}) {
      ::chmod((dir / name).c_str(), 0644);
    }
  }
  void expect_old_reports_kept() const {
    EXPECT_EQ(read_file(dir / "DIR0"), "old plain");
    EXPECT_EQ(read_file(dir / "DIR0G"), "old ansi");
    expect_no_stray_file();
  }
  void expect_no_stray_file() const {
    EXPECT_EQ(
        file_names_in(dir.path),
        (std::vector<std::string>{"CONF.DAT", "DIR0", "DIR0G", "FILES.DAT",
                                  "FYLOX.ARE", "FYLOX.CFG", "fylox"}));
  }
  TempDirectory dir;
  std::string program;
};

const char kScanStarted[] = "% Processing conference 0 - Main";

// The scans below are parked in their middle by a terminal whose output is
// left unread: a log has no progress lines to fill a pipe with, a screen
// has one every hundred records, and the terminal holds about 20 KB.
constexpr int kParkedRecords = 100000;

// The board's filebase grows by 1,000 records of the NEW area while the
// program is in the middle of its scan: they are read and counted.
TEST(FaultTest, AFilebaseThatGrowsDuringTheScanIsReadToItsNewEnd) {
  const FaultBoard board(kParkedRecords);
  RunningChild child = start_on_terminal({board.program, "0"}, board.dir.path);
  ASSERT_TRUE(read_console_until(child, kScanStarted));
  std::ofstream(board.dir / "FILES.DAT", std::ios::binary | std::ios::app)
      << filebase_records(1000, "NEW");
  const ChildOutcome outcome = finish(child);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.terminal;
  EXPECT_TRUE(
      contains(outcome.terminal, "# 101000/100000 files - 100% processed..."));
  EXPECT_TRUE(contains(read_file(board.dir / "DIR0"),
                       "  3 \xB3 New uploads                         \xB3"
                       "  1,000 \xB3    1,000,000 \xB3  1,000\r\n"));
}

// The records measured at the start are read in shares at once, and their
// progress lines shown after; what was appended since is read after them,
// one block at a time, each block's lines shown before the next is read.
// There the scan is parked, and a cut ends it where the file now ends.
TEST(FaultTest, AFilebaseCutShortDuringTheScanEndsTheScanThere) {
  const FaultBoard board(kParkedRecords);
  RunningChild child = start_on_terminal({board.program, "0"}, board.dir.path);
  ASSERT_TRUE(read_console_until(child, kScanStarted));
  std::ofstream(board.dir / "FILES.DAT", std::ios::binary | std::ios::app)
      << filebase_records(kParkedRecords, "NEW");
  ASSERT_TRUE(read_console_until(child, "# 100100/100000 files"));
  ASSERT_EQ(::truncate((board.dir / "FILES.DAT").c_str(), 180000 * 567 + 100),
            0);
  const ChildOutcome outcome = finish(child);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.terminal;
  EXPECT_TRUE(
      contains(outcome.terminal, "# 180000/100000 files - 100% processed..."));
  EXPECT_FALSE(contains(outcome.terminal, "# 180100/100000 files"));
  EXPECT_TRUE(contains(outcome.terminal, "Fylox completed"));
}

// The board-wide run opens its first conferences' reports while it scans;
// a conference data file rewritten meanwhile, so that another conference
// is listed first, still gives each report its own conference's table. The
// conference that gained a code the scan never counted is reported as
// changed, and fails the run, rather than listed with no files.
TEST(FaultTest, AConferenceListedDuringABoardScanGetsItsOwnReports) {
  FaultBoard board(kParkedRecords);
  const auto conferences = [](const std::vector<std::string>& main) {
    return conference_record("Main", main) +
           conference_record("Other", {"OTHR", "X"}) +
           conference_record("Third", {"AB", "NEW"});
  };
  write_file(board.dir / "CONF.DAT", conferences({"GAME"}));
  RunningChild child =
      start_on_terminal({board.program, "--all"}, board.dir.path);
  ASSERT_TRUE(read_console_until(child, "processed..."));
  write_file(board.dir / "CONF.DAT", conferences({"GAME", "AB"}));
  const ChildOutcome outcome = finish(child);
  EXPECT_EQ(outcome.exit_code, 1) << outcome.terminal;
  // The terminal breaks the reason line at its 80th column.
  EXPECT_TRUE(contains(outcome.terminal, "CONF.DAT"));
  EXPECT_TRUE(contains(outcome.terminal, ": conference 0 ch"))
      << outcome.terminal;
  EXPECT_EQ(read_file(board.dir / "DIR0"), "old plain");
  const std::string other = read_file(board.dir / "DIR1");
  const std::string third = read_file(board.dir / "DIR2G");
  for (const char* number : {"1", "2"}) {
    ASSERT_EQ(run_detached({board.program, number}, board.dir.path).exit_code,
              0);
  }
  EXPECT_EQ(other, read_file(board.dir / "DIR1"));
  EXPECT_EQ(third, read_file(board.dir / "DIR2G"));
  std::vector<std::string> names = file_names_in(board.dir.path);
  EXPECT_EQ(names,
            (std::vector<std::string>{"CONF.DAT", "DIR0", "DIR0G", "DIR1",
                                      "DIR1G", "DIR2", "DIR2G", "FILES.DAT",
                                      "FYLOX.ARE", "FYLOX.CFG", "fylox"}));
}

TEST(FaultTest, AnInterruptDuringTheScanLeavesTheOldReports) {
  // SIGQUIT would otherwise leave a core file beside the reports.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  for (const int signal_number : {SIGINT, SIGTERM, SIGQUIT}) {
    const FaultBoard board(kParkedRecords);
    RunningChild child =
        start_on_terminal({board.program, "0"}, board.dir.path);
    ASSERT_TRUE(read_console_until(child, kScanStarted));
    ::kill(child.pid, signal_number);
    const ChildOutcome outcome = finish(child);
    EXPECT_EQ(outcome.signal_number, signal_number);
    board.expect_old_reports_kept();
    EXPECT_TRUE(contains(outcome.terminal, std::string("! Interrupted by ") +
                                               signal_name(signal_number)));
  }
}

// NO_COLOR: the same last line, without a colour before it or a reset
// after it.
TEST(FaultTest, WithNoColorTheInterruptLineHasNoColour) {
  const FaultBoard board(kParkedRecords);
  RunningChild child = start_on_terminal(
      {"/usr/bin/env", "NO_COLOR=1", board.program, "0"}, board.dir.path);
  ASSERT_TRUE(read_console_until(child, "% processed..."));
  ::kill(child.pid, SIGTERM);
  const ChildOutcome outcome = finish(child);
  EXPECT_EQ(outcome.signal_number, SIGTERM);
  EXPECT_TRUE(ends_with(outcome.terminal,
                        "\x1b"
                        "D\r! Interrupted by SIGTERM\x1b"
                        "D\r"));
  EXPECT_FALSE(contains(outcome.terminal, "\x1b[31m"));
  EXPECT_FALSE(contains(outcome.terminal, "\x1b[0m"));
}

// On a terminal the colours are given back, whatever was drawn last.
TEST(FaultTest, AnInterruptOnATerminalResetsItsColours) {
  const FaultBoard board(kParkedRecords);
  RunningChild child = start_on_terminal({board.program, "0"}, board.dir.path);
  ASSERT_TRUE(read_console_until(child, "% processed..."));
  // Unread, the terminal stops the program in the middle of its scan.
  ::kill(child.pid, SIGINT);
  const ChildOutcome outcome = finish(child);
  EXPECT_EQ(outcome.signal_number, SIGINT);
  const std::string reset = "\x1b[0m";
  ASSERT_GE(outcome.terminal.size(), reset.size());
  EXPECT_EQ(outcome.terminal.substr(outcome.terminal.size() - reset.size()),
            reset);
  board.expect_old_reports_kept();
  // The last line, in red, on the row under the counter, which it leaves
  // as it stood.
  Screen screen = make_screen(80, 25);
  terminal_model_feed(screen, outcome.terminal);
  EXPECT_EQ(screen.errors, "");
  const int row = screen.row - 1;
  ASSERT_GE(row, 1);
  EXPECT_EQ(screen_row_text(screen, row),
            "! Interrupted by SIGINT" + std::string(57, ' '));
  EXPECT_EQ(screen_cell(screen, row, 0).foreground, 4);
  EXPECT_EQ(screen_row_text(screen, row - 1).substr(0, 2), "# ");
  EXPECT_EQ(screen.column, 0);
}

// A second request while the first is being handled (here: waiting for a
// terminal nobody reads to take the last bytes) neither says nor undoes
// anything again: one line, with the first's name, and the first ends the
// program.
TEST(FaultTest, ASecondSignalDuringTheFirstWritesNoSecondLine) {
  const FaultBoard board(kParkedRecords);
  RunningChild child = start_on_terminal({board.program, "0"}, board.dir.path);
  ASSERT_TRUE(read_console_until(child, kScanStarted));
  ::sleep(1);  // the terminal fills, and the scan waits on it
  ::kill(child.pid, SIGTERM);
  ::usleep(200 * 1000);
  ::kill(child.pid, SIGINT);
  ::usleep(200 * 1000);
  const ChildOutcome outcome = finish(child);
  EXPECT_EQ(outcome.signal_number, SIGTERM);
  EXPECT_EQ(count_of(outcome.terminal, "Interrupted by"), 1u);
  EXPECT_TRUE(contains(outcome.terminal, "! Interrupted by SIGTERM"));
  board.expect_old_reports_kept();
}

// A terminal nobody reads (stopped, or its reader gone still) does not keep
// the program from ending by the signal: the handler waits for it a while
// only, and the old reports stay.
TEST(FaultTest, AnInterruptOnATerminalNobodyReadsStillEndsTheRun) {
  const FaultBoard board(kParkedRecords);
  RunningChild child = start_on_terminal({board.program, "0"}, board.dir.path);
  ASSERT_TRUE(read_console_until(child, kScanStarted));
  // Time for the scan's progress to fill the terminal.
  ::sleep(1);
  ::kill(child.pid, SIGTERM);
  // Watched without reaping it, and without reading a byte more.
  siginfo_t ended{};
  for (int tenth = 0; tenth < 100 && ended.si_pid == 0; ++tenth) {
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid), &ended,
                       WEXITED | WNOHANG | WNOWAIT),
              0);
    if (ended.si_pid == 0) ::usleep(100 * 1000);
  }
  EXPECT_EQ(ended.si_pid, child.pid) << "still running after ten seconds";
  const ChildOutcome outcome = finish(child);
  EXPECT_EQ(outcome.signal_number, SIGTERM);
  board.expect_old_reports_kept();
}

// A board of twelve (or `count`) conferences of two areas each, with 3,000
// records spread over them, beside a copy of the program.
constexpr int kSweptConferences = 12;

void lay_out_swept_board(const TempDirectory& dir,
                         int count = kSweptConferences) {
  write_file(dir / "fylox", read_file(kBinary));
  ::chmod((dir / "fylox").c_str(), 0755);
  BoardFiles files;
  files.configuration =
      configuration_text(dir / "files.dat", dir / "conf.dat", ",\n");
  files.areas = "";
  for (int n = 0; n < count; ++n) {
    const std::string a = "A" + std::to_string(n);
    const std::string b = "B" + std::to_string(n);
    files.areas += a + std::string(5 - a.size(), ' ') + "First\r\n";
    files.areas += b + std::string(5 - b.size(), ' ') + "Second\r\n";
    files.conference_data +=
        conference_record("Conference " + std::to_string(n), {a, b});
  }
  for (int i = 0; i < 3000; ++i) {
    const std::string code =
        (i % 2 == 0 ? "A" : "B") + std::to_string(i % count);
    files.filebase += filebase_record(1000 + i, i % 7, code);
  }
  lay_out_board(dir.path, files);
}

// SIGTERM at moments spread over a whole run, the writing of the reports
// included, for one conference and for the board-wide run (whose reports
// are opened while it scans and put in place by several threads while later
// ones are written): every report is then the old one or a complete new
// one, and no temporary file is left, wherever the signal lands. The same
// with --keep-unchanged, half the old reports already what a run writes:
// those are left as they were, the same file, whenever the signal comes.
TEST(FaultTest, ATerminationAtAnyMomentLeavesEachReportWholeOrOld) {
  std::vector<std::string> report_names;
  for (int n = 0; n < kSweptConferences; ++n) {
    report_names.push_back("DIR" + std::to_string(n));
    report_names.push_back("DIR" + std::to_string(n) + "G");
  }
  const struct {
    const char* mode;
    int longest_delay_us;
    int delay_step_us;
    bool keep;  // --keep-unchanged, over reports half of them up to date
  } cases[] = {{"0", 12000, 300, false},
               {"--all", 15000, 250, false},
               {"--all", 15000, 250, true}};
  // A scheduled job is ended by SIGTERM, or by SIGHUP when its session
  // goes; each moment gets one of the two in turn.
  const int kSignals[] = {SIGTERM, SIGHUP};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.keep ? " --keep-unchanged" : ""));
    std::vector<std::string> run = {"", c.mode};
    if (c.keep) run.push_back("--keep-unchanged");
    // What a whole run writes, and what it leaves as it was.
    const TempDirectory reference;
    lay_out_swept_board(reference);
    for (const std::string& name : report_names) {
      write_file(reference / name, "old " + name);
    }
    ASSERT_EQ(
        run_detached({reference / "fylox", c.mode}, reference.path).exit_code,
        0);

    const TempDirectory board;
    lay_out_swept_board(board);
    std::vector<std::string> expected_names = report_names;
    for (const char* name :
         {"CONF.DAT", "FILES.DAT", "FYLOX.ARE", "FYLOX.CFG", "fylox"}) {
      expected_names.push_back(name);
    }
    std::sort(expected_names.begin(), expected_names.end());
    int interrupted[2] = {0, 0};
    int moment = 0;
    for (int delay_us = 0; delay_us < c.longest_delay_us;
         delay_us += c.delay_step_us, ++moment) {
      std::vector<ino_t> up_to_date(report_names.size());
      for (size_t i = 0; i < report_names.size(); ++i) {
        const std::string& name = report_names[i];
        const bool same = c.keep && i % 4 < 2;
        write_file(board / name,
                   same ? read_file(reference / name) : "old " + name);
        struct stat info {};
        ::stat((board / name).c_str(), &info);
        if (same) up_to_date[i] = info.st_ino;
      }
      const int signal_number = kSignals[moment % 2];
      run[0] = board / "fylox";
      RunningChild child = start_detached(run, board.path);
      ::usleep(static_cast<useconds_t>(delay_us));
      ::kill(child.pid, signal_number);
      const ChildOutcome outcome = finish(child);
      const bool killed = outcome.signal_number == signal_number;
      if (killed) {
        ++interrupted[moment % 2];
        expect_log_interrupted(outcome.standard_error, signal_number);
      } else {
        EXPECT_EQ(outcome.exit_code, 0);
        expect_log_whole(outcome.standard_error);
      }
      for (size_t i = 0; i < report_names.size(); ++i) {
        const std::string& name = report_names[i];
        const std::string now = read_file(board / name);
        const std::string whole = read_file(reference / name);
        if (killed) {
          EXPECT_TRUE(now == "old " + name || now == whole)
              << name << " after " << delay_us << " us";
        } else {
          EXPECT_EQ(now, whole) << name;
        }
        struct stat info {};
        ::stat((board / name).c_str(), &info);
        if (up_to_date[i] != 0) {
          EXPECT_EQ(info.st_ino, up_to_date[i])
              << name << " after " << delay_us << " us";
        }
      }
      EXPECT_EQ(file_names_in(board.path), expected_names) << delay_us << " us";
    }
    EXPECT_GT(interrupted[0], 0);
    EXPECT_GT(interrupted[1], 0);
  }
}

// The same for the board's files, which are written into their temporary
// files while the conferences are listed and put in place after the last:
// a signal at any moment leaves each of them, and each report, old or
// whole, and no temporary file of any. So too with --keep-unchanged, each
// old file what a run writes but for its last byte, so that the new one is
// made only at the end, from the old one's bytes before it.
TEST(FaultTest, ATerminationAtAnyMomentLeavesEachBoardFileWholeOrOld) {
  std::vector<std::string> names = {"DIRALL", "DIRALLG", "DIRALL.json"};
  for (int n = 0; n < kSweptConferences; ++n) {
    names.push_back("DIR" + std::to_string(n));
    names.push_back("DIR" + std::to_string(n) + "G");
  }
  const TempDirectory reference;
  lay_out_swept_board(reference);
  ASSERT_EQ(run_detached({reference / "fylox", "--all", "--summary", "--json"},
                         reference.path)
                .exit_code,
            0);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "--keep-unchanged" : "");
    std::vector<std::string> argv = {"--all", "--summary", "--json"};
    if (keep) argv.push_back("--keep-unchanged");
    const TempDirectory board;
    lay_out_swept_board(board);
    argv.insert(argv.begin(), board / "fylox");
    std::vector<std::string> expected_names = names;
    for (const char* name :
         {"CONF.DAT", "FILES.DAT", "FYLOX.ARE", "FYLOX.CFG", "fylox"}) {
      expected_names.push_back(name);
    }
    std::sort(expected_names.begin(), expected_names.end());
    std::vector<std::string> olds;
    for (const std::string& name : names) {
      std::string old = "old";
      if (keep) {
        old = read_file(reference / name);
        old.back() = static_cast<char>(old.back() ^ 1);
      }
      olds.push_back(old);
    }
    int interrupted = 0;
    for (int delay_us = 0; delay_us < 16000; delay_us += 400) {
      for (size_t i = 0; i < names.size(); ++i) {
        write_file(board / names[i], olds[i]);
      }
      RunningChild child = start_detached(argv, board.path);
      ::usleep(static_cast<useconds_t>(delay_us));
      ::kill(child.pid, SIGTERM);
      const ChildOutcome outcome = finish(child);
      const bool killed = outcome.signal_number == SIGTERM;
      if (killed) ++interrupted;
      for (size_t i = 0; i < names.size(); ++i) {
        const std::string now = read_file(board / names[i]);
        EXPECT_TRUE(now == read_file(reference / names[i]) ||
                    (killed && now == olds[i]))
            << names[i] << " after " << delay_us << " us";
      }
      EXPECT_EQ(file_names_in(board.path), expected_names) << delay_us << " us";
    }
    EXPECT_GT(interrupted, 0);
  }
}

std::vector<std::string> report_names(int count) {
  std::vector<std::string> names;
  for (int n = 0; n < count; ++n) {
    names.push_back("DIR" + std::to_string(n));
    names.push_back("DIR" + std::to_string(n) + "G");
  }
  return names;
}

// The names in a board of lay_out_swept_board once its reports exist, with
// `more` besides.
std::vector<std::string> board_names(int count,
                                     std::vector<std::string> more = {}) {
  std::vector<std::string> names = report_names(count);
  for (const char* name :
       {"CONF.DAT", "FILES.DAT", "FYLOX.ARE", "FYLOX.CFG", "fylox"}) {
    names.push_back(name);
  }
  names.insert(names.end(), more.begin(), more.end());
  std::sort(names.begin(), names.end());
  return names;
}

// Once a signal has come, no report starts to be written, on any thread,
// and the one being rewritten in place is finished before the program
// ends: a signal while the system is slow to remove files and to cut them
// short (the moments a cleanup and an in-place rewrite take) still leaves
// each report old or whole, plain reports and reports with a second name
// alike, and no temporary file; so too with --keep-unchanged, which makes
// the new file (or opens the old one in place) only once the content is
// known to differ.
TEST(FaultTest, ASignalWhileTheSystemIsSlowLeavesEachReportWholeOrOld) {
  constexpr int kConferences = 48;
  const TempDirectory reference;
  lay_out_swept_board(reference, kConferences);
  ASSERT_EQ(
      run_detached({reference / "fylox", "--all"}, reference.path).exit_code,
      0);
  const struct {
    bool linked;
    bool keep;
  } variants[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto [linked, keep] : variants) {
    SCOPED_TRACE(keep ? "--keep-unchanged" : "");
    const TempDirectory board;
    lay_out_swept_board(board, kConferences);
    ASSERT_EQ(::mkdir((board / "links").c_str(), 0755), 0);
    std::vector<std::string> argv = {
        "/usr/bin/env",      "LD_PRELOAD=" FYLOX_SYSTEM_SHIM,
        "FYLOX_SLOW_US=300", "ASAN_OPTIONS=verify_asan_link_order=0",
        board / "fylox",     "--all"};
    if (keep) argv.push_back("--keep-unchanged");
    int interrupted = 0;
    int torn = 0;
    for (int delay_us = 0; delay_us < 20000; delay_us += 500) {
      const int signal_number = delay_us % 1000 == 0 ? SIGTERM : SIGINT;
      for (const std::string& name : report_names(kConferences)) {
        ::unlink((board / ("links/" + name)).c_str());
        write_file(board / name, std::string(2000, 'o'));
        // A second name makes the report one rewritten in place.
        if (linked) {
          ::link((board / name).c_str(), (board / ("links/" + name)).c_str());
        }
      }
      RunningChild child = start_detached(argv, board.path);
      ::usleep(static_cast<useconds_t>(delay_us));
      ::kill(child.pid, signal_number);
      const ChildOutcome outcome = finish(child);
      if (outcome.signal_number == signal_number) {
        ++interrupted;
        expect_log_interrupted(outcome.standard_error, signal_number);
      } else {
        EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
        expect_log_whole(outcome.standard_error);
      }
      for (const std::string& name : report_names(kConferences)) {
        const std::string now = read_file(board / name);
        if (now != std::string(2000, 'o') &&
            now != read_file(reference / name)) {
          ++torn;
          ADD_FAILURE() << name << (linked ? " (linked)" : "") << " after "
                        << delay_us << " us: " << now.size() << " bytes";
        }
      }
      EXPECT_EQ(file_names_in(board.path), board_names(kConferences, {"links"}))
          << delay_us << " us";
    }
    EXPECT_GT(interrupted, 0) << linked;
    EXPECT_EQ(torn, 0) << linked;
  }
}

// Several board runs at once over the same reports (a run by hand while
// the nightly one runs): each puts its new reports over those another has
// just put in place, and every run writes every report, each whole. Some
// runs keep unchanged reports: they compare with files another run is
// replacing at that moment, whose numbers the file system may give at once
// to another run's new file, and no report is refused as the other's file.
TEST(FaultTest, BoardRunsAtOnceAllWriteEveryReport) {
  constexpr int kConferences = 48;
  const TempDirectory reference;
  lay_out_swept_board(reference, kConferences);
  ASSERT_EQ(
      run_detached({reference / "fylox", "--all"}, reference.path).exit_code,
      0);
  const TempDirectory board;
  lay_out_swept_board(board, kConferences);
  for (int round = 0; round < 10; ++round) {
    for (const std::string& name : report_names(kConferences)) {
      write_file(board / name, "old " + name);
    }
    std::vector<RunningChild> runs;
    for (int i = 0; i < 4; ++i) {
      // Which runs keep unchanged reports shifts from round to round.
      std::vector<std::string> argv = {board / "fylox", "--all"};
      if ((i + round) % 2 == 1 || i == round % 4) {
        argv.push_back("--keep-unchanged");
      }
      runs.push_back(start_detached(argv, board.path));
    }
    for (RunningChild& run : runs) {
      const ChildOutcome outcome = finish(run);
      EXPECT_EQ(outcome.exit_code, 0) << round << outcome.standard_error;
    }
    for (const std::string& name : report_names(kConferences)) {
      EXPECT_EQ(read_file(board / name), read_file(reference / name)) << name;
    }
    EXPECT_EQ(file_names_in(board.path), board_names(kConferences));
  }
}

// On a terminal, a signal at any moment of a board run leaves the terminal
// in its own colours: the handler runs on the thread that draws, after the
// last byte it drew, and nothing is drawn after the reset.
TEST(FaultTest, ASignalDuringABoardRunOnATerminalResetsItsColoursLast) {
  const TempDirectory board;
  lay_out_swept_board(board, 48);
  const std::string reset = "\x1b[0m";
  int interrupted = 0;
  for (int delay_us = 0; delay_us < 20000; delay_us += 500) {
    RunningChild child =
        start_on_terminal({board / "fylox", "--all"}, board.path);
    ::usleep(static_cast<useconds_t>(delay_us));
    ::kill(child.pid, SIGINT);
    const ChildOutcome outcome = finish(child);
    if (outcome.signal_number != SIGINT) continue;
    ++interrupted;
    // Before the console opened nothing was drawn, so nothing is reset.
    if (outcome.terminal.find("\x1b[") == std::string::npos) continue;
    ASSERT_GE(outcome.terminal.size(), reset.size());
    EXPECT_EQ(outcome.terminal.substr(outcome.terminal.size() - reset.size()),
              reset)
        << delay_us << " us";
    // Just before the reset, the last line in red, alone on its row; once
    // the board is surveyed, with how far it got.
    const std::string red = "\x1b[31m";
    const std::string ending =
        "\x1b"
        "D\r" +
        reset;
    const size_t at = outcome.terminal.rfind(red + "! Interrupted by SIGINT");
    ASSERT_NE(at, std::string::npos) << delay_us << " us";
    EXPECT_TRUE(ends_with(outcome.terminal, ending)) << delay_us << " us";
    const std::string words = outcome.terminal.substr(
        at + red.size(), outcome.terminal.size() - at - red.size() -
                             std::min(ending.size(), outcome.terminal.size()));
    EXPECT_TRUE(words == "! Interrupted by SIGINT" ||
                (words.rfind("! Interrupted by SIGINT after ", 0) == 0 &&
                 words.find('\x1b') == std::string::npos))
        << words;
    EXPECT_EQ(count_of(outcome.terminal, "Interrupted"), 1u);
    Screen screen = make_screen(80, 25);
    terminal_model_feed(screen, outcome.terminal);
    EXPECT_EQ(screen.errors, "") << delay_us << " us";
    ASSERT_GE(screen.row, 1);
    ASSERT_LE(words.size(), 80u);
    EXPECT_EQ(screen_row_text(screen, screen.row - 1),
              words + std::string(80 - words.size(), ' '))
        << delay_us << " us";
  }
  EXPECT_GT(interrupted, 0);
}

// A report directory that is full: a small file system of its own, where
// the machine lets the test mount one.
TEST(FaultTest, AFullReportDirectoryKeepsTheOldReports) {
  const FaultBoard board(300);
  const TempDirectory reports;
  if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=16k tmpfs " +
                                       reports.path + " 2>/dev/null")
                                          .c_str()) != 0) {
    GTEST_SKIP() << "no small file system can be mounted here";
  }
  write_file(reports / "DIR0", "old plain");
  write_file(reports / "DIR0G", "old ansi");
  // Fill what is left; tmpfs counts whole pages.
  write_file(reports / "filler", std::string(2 * 4096, 'f'));
  const ChildOutcome outcome = run_detached({board.program, "0"}, reports.path);
  const std::vector<std::string> names = file_names_in(reports.path);
  const std::string plain = read_file(reports / "DIR0");
  const std::string ansi = read_file(reports / "DIR0G");
  std::system(("umount " + reports.path).c_str());
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_TRUE(contains(outcome.standard_error,
                       "? Error writing file - DIR0\n  disk full\n"
                       "\xE2\x96\xA0 Exiting\n"))
      << outcome.standard_error;
  EXPECT_EQ(plain, "old plain");
  EXPECT_EQ(ansi, "old ansi");
  EXPECT_EQ(names, (std::vector<std::string>{"DIR0", "DIR0G", "filler"}));
}

// A full disk as a file-size limit brings it about, where no file system
// can be mounted.
TEST(FaultTest, AFullDiskKeepsTheOldReports) {
  const Board board;
  write_file(board.dir / "DIR1", "old plain");
  write_file(board.dir / "DIR1G", "old ansi");
  // A file-size limit of 512 bytes, with the signal that would end the
  // program ignored, makes the write fail as on a full disk.
  const ChildOutcome outcome = run_detached(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec ./fylox 1"},
      board.dir.path);
  expect_failed_report(board, outcome,
                       "? Error writing file - DIR1\n  file too large\n");
}

// With --keep-unchanged a full disk meets only the files that change: one
// that already holds its report needs no room, and is left alone; one
// that changes fails as without the option, its old content kept.
TEST(FaultTest, AFullDiskMeetsOnlyTheReportsThatChange) {
  const std::string line =
      "trap '' XFSZ; ulimit -f 1; exec ./fylox 1 --keep-unchanged";
  {
    const Board board;
    write_file(board.dir / "DIR1", "old plain");
    write_file(board.dir / "DIR1G", "old ansi");
    expect_failed_report(board,
                         run_detached({"/bin/sh", "-c", line}, board.dir.path),
                         "? Error writing file - DIR1\n  file too large\n");
  }
  const Board board;
  write_file(board.dir / "DIR1", kPlainReport);
  write_file(board.dir / "DIR1G", kAnsiReport);
  const ChildOutcome same =
      run_detached({"/bin/sh", "-c", line}, board.dir.path);
  EXPECT_EQ(same.exit_code, 0) << same.standard_error;
  EXPECT_TRUE(contains(same.standard_error,
                       "\xE2\x96\xA0 File unchanged - DIR1\n"
                       "\xE2\x96\xA0 File unchanged - DIR1G\n"))
      << same.standard_error;
  write_file(board.dir / "DIR1G", "old ansi");
  const ChildOutcome changed =
      run_detached({"/bin/sh", "-c", line}, board.dir.path);
  EXPECT_EQ(changed.exit_code, 1);
  EXPECT_TRUE(contains(changed.standard_error,
                       "\xE2\x96\xA0 File unchanged - DIR1\n"
                       "? Error writing file - DIR1G\n  file too large\n"))
      << changed.standard_error;
  EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
  EXPECT_EQ(read_file(board.dir / "DIR1G"), "old ansi");
  EXPECT_EQ(other_files(board.dir.path),
            (std::vector<std::string>{"DIR1", "DIR1G"}));
}

// The program with the test shim loaded (tests/system_shim.cc), `settings`
// its FYLOX_* variables.
std::vector<std::string> with_shim(const std::vector<std::string>& settings,
                                   const std::vector<std::string>& argv) {
  std::vector<std::string> line = {"/usr/bin/env",
                                   "LD_PRELOAD=" FYLOX_SYSTEM_SHIM,
                                   "ASAN_OPTIONS=verify_asan_link_order=0"};
  line.insert(line.end(), settings.begin(), settings.end());
  line.insert(line.end(), argv.begin(), argv.end());
  return line;
}

// A signal that lands while a write of the console waits (for a slow
// reader, a full journal) cuts it short: the bytes of that write never
// reach the log, and the interrupt line still stands on a line of its own,
// not glued to the end of a line the lost bytes would have finished.
TEST(FaultTest, AnInterruptCuttingAConsoleWriteStillGetsALineOfItsOwn) {
  const TempDirectory board;
  lay_out_swept_board(board, 48);
  for (int write = 1; write <= 12; ++write) {
    const ChildOutcome outcome = run_detached(
        with_shim({"FYLOX_SIGNAL_AT_CONSOLE_WRITE=" + std::to_string(write)},
                  {"./fylox", "--all"}),
        board.path);
    ASSERT_EQ(outcome.signal_number, SIGTERM) << write;
    expect_log_interrupted(outcome.standard_error, SIGTERM);
  }
}

// Gives DIR1 and DIR1G of `board` `old` as content and a second name each in
// shown/, which makes them reports rewritten in place.
void link_old_reports(const Board& board, const std::string& old) {
  ::mkdir((board.dir / "shown").c_str(), 0755);
  for (const char* name : {"DIR1", "DIR1G"}) {
    write_file(board.dir / name, old);
    ASSERT_EQ(::link((board.dir / name).c_str(),
                     (board.dir / ("shown/" + std::string(name))).c_str()),
              0);
  }
}

// A report with a second name is rewritten in place, and the console says
// so under its line, the one console line that differs. A file system
// without the call that claims room (where the C library's emulation fails
// with EBADF or EOPNOTSUPP, as on ext3, NFS or FUSE) does not stop it: the
// room is claimed by writing.
TEST(FaultTest, AReportWithOtherLinksIsRewrittenInPlaceAndSaidSo) {
  for (const char* refused : {"0", "9", "95"}) {  // none, EBADF, EOPNOTSUPP
    const Board board;
    link_old_reports(board, "old");
    const ChildOutcome outcome = run_detached(
        with_shim({std::string("FYLOX_FALLOCATE_ERROR=") + refused},
                  {"./fylox", "1"}),
        board.dir.path);
    EXPECT_EQ(outcome.exit_code, 0) << refused << outcome.standard_error;
    EXPECT_TRUE(contains(outcome.standard_error,
                         "\xE2\x96\xA0 File written successfully - DIR1\n"
                         "  rewritten in place: it has other links\n"
                         "\xE2\x96\xA0 File written successfully - DIR1G\n"
                         "  rewritten in place: it has other links\n"))
        << outcome.standard_error;
    EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport) << refused;
    EXPECT_EQ(read_file(board.dir / "shown/DIR1"), kPlainReport);
    EXPECT_EQ(read_file(board.dir / "shown/DIR1G"), kAnsiReport);
    EXPECT_EQ(other_files(board.dir.path),
              (std::vector<std::string>{"DIR1", "DIR1G", "shown"}));
  }
}

// Whichever signal ends the program by default, sent while a report
// rewritten in place is being cut to its new size, waits for the cut: the
// report is the whole new one, its pair (not yet begun) the whole old one,
// and no temporary file stays. The old reports are longer than the new, so
// a cut that never came would leave the old tail.
TEST(FaultTest, EverySignalThatEndsTheProgramWaitsForARewriteInPlace) {
  const rlimit no_core{0, 0};  // SIGQUIT and SIGXCPU would leave a core
  ::setrlimit(RLIMIT_CORE, &no_core);
  const std::string old(20000, 'o');
  for (const int signal_number : {SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGXCPU, SIGPROF, SIGVTALRM}) {
    SCOPED_TRACE(signal_name(signal_number));
    const Board board;
    link_old_reports(board, old);
    const ChildOutcome outcome = run_detached(
        with_shim({"FYLOX_SIGNAL_AT_TRUNCATE=" + std::to_string(signal_number),
                   "FYLOX_SLOW_US=200000"},
                  {"./fylox", "1"}),
        board.dir.path);
    EXPECT_EQ(outcome.signal_number, signal_number) << outcome.standard_error;
    expect_log_interrupted(outcome.standard_error, signal_number);
    const std::string plain = read_file(board.dir / "DIR1");
    const std::string ansi = read_file(board.dir / "DIR1G");
    EXPECT_TRUE(plain == kPlainReport || plain == old) << plain.size();
    EXPECT_TRUE(ansi == kAnsiReport || ansi == old) << ansi.size();
    EXPECT_TRUE(plain == kPlainReport || ansi == kAnsiReport)
        << "the rewrite under way was finished";
    EXPECT_EQ(other_files(board.dir.path),
              (std::vector<std::string>{"DIR1", "DIR1G", "shown"}));
  }
}

// A disk that stalls holds a rewrite in place for as long as it stalls (the
// cut to the new size slowed to 20 s here): the end waits for it, and
// after about two seconds says which report it waits for. Where the step
// then ends, that line was the run's last; a second signal instead gives
// up the wait, says which report it leaves as it is, and the first signal
// ends the program, long before the step would have ended.
TEST(FaultTest, AnInterruptThatWaitsForAStalledRewriteSaysSoAndCanBeCut) {
  const std::string old(20000, 'o');
  const std::string waiting =
      "! Interrupted by SIGTERM; waiting for the rewrite of DIR1 to end\n";
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "given up" : "waited for");
    const Board board;
    link_old_reports(board, old);
    RunningChild child = start_detached(
        with_shim({"FYLOX_SIGNAL_AT_TRUNCATE=" + std::to_string(SIGTERM),
                   second ? "FYLOX_SLOW_US=20000000" : "FYLOX_SLOW_US=2600000"},
                  second ? std::vector<std::string>{"./fylox", "--log",
                                                    "run.log", "1"}
                         : std::vector<std::string>{"./fylox", "1"}),
        board.dir.path);
    ASSERT_TRUE(read_console_until(child, waiting))
        << child.outcome.standard_error;
    if (second) ::kill(child.pid, SIGINT);
    const ChildOutcome outcome = finish(child);
    EXPECT_EQ(outcome.signal_number, SIGTERM);
    const std::string ansi = read_file(board.dir / "DIR1G");
    EXPECT_EQ(ansi, old) << "no rewrite begins after the signal";
    if (second) {
      const std::string given_up =
          "\n" + waiting + "! SIGINT ends the wait: DIR1 is left as it is\n";
      EXPECT_TRUE(ends_with(outcome.standard_error, given_up))
          << outcome.standard_error;
      // The log file says the same.
      const std::string log = read_file(board.dir / "run.log");
      EXPECT_TRUE(ends_with(log, given_up)) << log;
    } else {
      EXPECT_TRUE(ends_with(outcome.standard_error, "\n" + waiting))
          << outcome.standard_error;
      EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
    }
    EXPECT_EQ(count_of(outcome.standard_error, "Interrupted"), 1u);
    std::vector<std::string> left = {"DIR1", "DIR1G", "shown"};
    if (second) left.insert(left.begin() + 2, "run.log");
    EXPECT_EQ(other_files(board.dir.path), left);
  }
}

// A rewrite in place whose write fails part way (a short write, then an
// input/output error) puts the old content back and says the old report
// is kept; where putting it back fails too, it says the report is damaged;
// and where only the flush after the whole rewrite fails, that the new
// report may not be on the disk. Its pair is not begun in any case.
TEST(FaultTest, ARewriteInPlaceThatFailsSaysWhatItLeaves) {
  const std::string old(2000, 'o');
  const struct {
    const char* name;
    std::string setting;
    std::string reason;
    bool old_kept;
  } cases[] = {
      {"put back", "FYLOX_PWRITE_FAULTS=100,1", "  input/output error\n", true},
      {"damaged", "FYLOX_PWRITE_FAULTS=100,1000",
       "  DIR1 is now damaged: neither the old report nor the new; "
       "input/output error\n",
       false},
      {"unflushed", "FYLOX_FDATASYNC_ERROR=5",
       "  input/output error; the new report may not be on the disk\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Board board;
    link_old_reports(board, old);
    const ChildOutcome outcome =
        run_detached(with_shim({c.setting}, {"./fylox", "1"}), board.dir.path);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(contains(outcome.standard_error,
                         "? Error writing file - DIR1\n" + c.reason))
        << outcome.standard_error;
    const std::string plain = read_file(board.dir / "DIR1");
    if (c.old_kept) {
      EXPECT_EQ(plain, old);
    } else if (c.setting.rfind("FYLOX_FDATASYNC", 0) == 0) {
      EXPECT_EQ(plain, kPlainReport);
    } else {
      EXPECT_NE(plain, old);
      EXPECT_NE(plain, kPlainReport);
    }
    EXPECT_EQ(read_file(board.dir / "DIR1G"), old);
    EXPECT_EQ(other_files(board.dir.path),
              (std::vector<std::string>{"DIR1", "DIR1G", "shown"}));
  }
}

// Two conferences' plain reports that are one file (hard links): a
// rewrite in place through either would put one conference's table under
// the other's name, so both are refused before anything is written, each
// naming the other, and the file keeps its content; the rest is written.
TEST(FaultTest, TwoConferencesReportsThatAreOneFileAreBothRefused) {
  FaultBoard board(1000);
  write_file(board.dir / "DIR1", "old plain");
  ASSERT_EQ(::unlink((board.dir / "DIR0").c_str()), 0);
  ASSERT_EQ(::link((board.dir / "DIR1").c_str(), (board.dir / "DIR0").c_str()),
            0);
  const ChildOutcome outcome =
      run_detached({board.program, "--all"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1) << outcome.standard_error;
  EXPECT_TRUE(contains(outcome.standard_error,
                       "? Error opening file - DIR0\n"
                       "  is the same file as DIR1\n"))
      << outcome.standard_error;
  EXPECT_TRUE(contains(outcome.standard_error,
                       "? Error opening file - DIR1\n"
                       "  is the same file as DIR0\n"))
      << outcome.standard_error;
  EXPECT_FALSE(contains(outcome.standard_error, "in use by another program"));
  struct stat info {};
  ASSERT_EQ(::stat((board.dir / "DIR0").c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 2u);
  EXPECT_EQ(read_file(board.dir / "DIR0"), "old plain");
  // The check of the board says so first.
  const ChildOutcome checked =
      run_detached({board.program, "--check"}, board.dir.path);
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_TRUE(contains(checked.standard_output,
                       "warning: DIR0 would be refused, so --all fails: is the "
                       "same file as DIR1\n"))
      << checked.standard_output;
}

// Under a file-size limit below a new report's size, a report rewritten in
// place stays whole too, and the failure says why; its old content is
// already past the limit, as a limit set after it was written leaves it,
// so that claiming room for the new needs none. The limit is found before
// a byte is written, so the signal a write past it would raise (here left
// to end the program) never comes.
TEST(FaultTest, AFileSizeLimitKeepsAReportRewrittenInPlace) {
  const Board board;
  const std::string old(30000, 'o');
  link_old_reports(board, old);
  const ChildOutcome outcome = run_detached(
      {"/bin/sh", "-c", "ulimit -f 1; exec ./fylox 1"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1) << outcome.signal_number;
  EXPECT_TRUE(contains(outcome.standard_error,
                       "? Error writing file - DIR1\n  file too large\n"))
      << outcome.standard_error;
  for (const char* name : {"DIR1", "DIR1G", "shown/DIR1", "shown/DIR1G"}) {
    EXPECT_EQ(read_file(board.dir / name), old) << name;
  }
  EXPECT_EQ(other_files(board.dir.path),
            (std::vector<std::string>{"DIR1", "DIR1G", "shown"}));
}

// A temporary file that cannot be made for want of an inode or of a
// descriptor is that failure, said so, with the old reports kept: never a
// reason to rewrite them in place, where a reader could see them half done.
TEST(FaultTest, NoRoomForATemporaryFileKeepsTheOldReports) {
  const struct {
    const char* error;
    const char* reason;
  } cases[] = {{"28", "disk full"}, {"24", "too many open files"}};
  for (const auto& c : cases) {
    const Board board;
    write_file(board.dir / "DIR1", "old plain");
    write_file(board.dir / "DIR1G", "old ansi");
    const ChildOutcome outcome =
        run_detached(with_shim({std::string("FYLOX_CREATE_ERROR=") + c.error},
                               {"./fylox", "1"}),
                     board.dir.path);
    expect_failed_report(
        board, outcome,
        std::string("? Error opening file - DIR1\n  ") + c.reason + "\n");
  }
  // No descriptor left to read the old report's attributes with is the
  // same shortage, not a file whose attributes cannot be given.
  const Board board;
  write_file(board.dir / "DIR1", "old plain");
  write_file(board.dir / "DIR1G", "old ansi");
  const ChildOutcome outcome =
      run_detached(with_shim({"FYLOX_READ_OPEN_ERROR=24"}, {"./fylox", "1"}),
                   board.dir.path);
  expect_failed_report(board, outcome,
                       "? Error opening file - DIR1\n  too many open files\n");
}

// A full disk under the whole board fails every conference's reports: the
// line above the last counts them all and names the first three.
TEST(FaultTest, AFullDiskUnderTheBoardIsCountedInItsLastLines) {
  const Board board;
  std::string conferences;
  for (int n = 0; n < 30; ++n) {
    conferences += conference_record("C" + std::to_string(n), {"GEN", "GAME"});
  }
  write_file(board.dir / "CONF.DAT", conferences);
  const ChildOutcome outcome =
      run_detached(with_shim({"FYLOX_CREATE_ERROR=28"}, {"./fylox", "--all"}),
                   board.dir.path);
  EXPECT_EQ(outcome.exit_code, 1);
  const std::string ending =
      "? Error opening file - DIR29\n  disk full\n"
      "! 60 of 60 reports not written: DIR0 (disk full), DIR1 (disk full), "
      "DIR2 (disk full), and 27 more\n"
      "\xE2\x96\xA0 Exiting\n";
  ASSERT_GE(outcome.standard_error.size(), ending.size());
  EXPECT_EQ(outcome.standard_error.substr(outcome.standard_error.size() -
                                          ending.size()),
            ending);
  EXPECT_EQ(other_files(board.dir.path), std::vector<std::string>{});
}

// A new file that the disk has no room to give the old report's attribute
// is that failure too, with the old reports kept; an attribute the user
// may not give keeps it by rewriting the old report in place.
TEST(FaultTest, NoRoomForAnAttributeKeepsTheOldReports) {
  const struct {
    const char* error;
    const char* console;
  } cases[] = {
      {"28", "? Error opening file - DIR1\n  disk full\n"},
      {"122", "? Error opening file - DIR1\n  disk full\n"},
      {"1",
       "File written successfully - DIR1\n  rewritten in place: a new "
       "file could not be given its attributes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const Board board;
    write_file(board.dir / "DIR1", "old plain");
    write_file(board.dir / "DIR1G", "old ansi");
    for (const char* name : {"DIR1", "DIR1G"}) {
      if (::setxattr((board.dir / name).c_str(), "user.origin", "board", 5,
                     0) != 0) {
        GTEST_SKIP() << "no extended attributes here";
      }
    }
    const ChildOutcome outcome = run_detached(
        with_shim({std::string("FYLOX_SET_ATTRIBUTE_ERROR=") + c.error},
                  {"./fylox", "1"}),
        board.dir.path);
    if (std::string(c.error) != "1") {
      expect_failed_report(board, outcome, c.console);
      continue;
    }
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    EXPECT_TRUE(contains(outcome.standard_error, c.console))
        << outcome.standard_error;
    EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
    EXPECT_EQ(other_files(board.dir.path),
              (std::vector<std::string>{"DIR1", "DIR1G"}));
  }
}

// The superuser's run over reports of another user's: a new file that
// cannot be given to that user for want of room in the user's quota fails
// the report as a full disk does; one the system will not give away is
// rewritten in place, keeping its owner.
TEST(FaultTest, AnOwnerWithoutRoomKeepsTheOldReports) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  for (const char* error : {"122", "1"}) {
    SCOPED_TRACE(error);
    const Board board;
    write_file(board.dir / "DIR1", "old plain");
    write_file(board.dir / "DIR1G", "old ansi");
    for (const char* name : {"DIR1", "DIR1G"}) {
      ASSERT_EQ(::chown((board.dir / name).c_str(), 65534, 65534), 0);
    }
    const ChildOutcome outcome =
        run_detached(with_shim({std::string("FYLOX_CHOWN_ERROR=") + error},
                               {"./fylox", "1"}),
                     board.dir.path);
    if (std::string(error) == "122") {
      expect_failed_report(board, outcome,
                           "? Error opening file - DIR1\n  disk full\n");
      continue;
    }
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    EXPECT_TRUE(contains(outcome.standard_error,
                         "File written successfully - DIR1\n  rewritten in "
                         "place: "))
        << outcome.standard_error;
    struct stat info {};
    ASSERT_EQ(::stat((board.dir / "DIR1").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(read_file(board.dir / "DIR1"), kPlainReport);
  }
}

// The data files missing, a directory, a link to nothing, or unreadable:
// the message names the path as the program used it, and nothing is
// written.
// `path` with its last part in lower case, as the board's configuration
// writes it.
std::string lower_name(const std::string& path) {
  std::string out = path;
  for (size_t i = out.rfind('/') + 1; i < out.size(); ++i) {
    out[i] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  }
  return out;
}

TEST(FaultTest, AnInputThatCannotBeReadIsNamedAndNothingIsWritten) {
  enum Fault { kMissing, kDirectory, kDangling, kUnreadable, kFifo, kDevice };
  for (const char* name : {"CONF.DAT", "FILES.DAT"}) {
    for (const Fault fault :
         {kMissing, kDirectory, kDangling, kUnreadable, kFifo, kDevice}) {
      const FaultBoard board(300);
      const std::string path = board.dir / name;
      ASSERT_EQ(::unlink(path.c_str()), 0);
      switch (fault) {
        case kMissing:
          break;
        case kDirectory:
          ::mkdir(path.c_str(), 0755);
          break;
        case kDangling:
          ::symlink((board.dir / "gone").c_str(), path.c_str());
          break;
        case kUnreadable:
          write_file(path, "");
          ::chmod(path.c_str(), 0);
          break;
        case kFifo:  // opening it for reading would wait for a writer
          ::mkfifo(path.c_str(), 0666);
          break;
        case kDevice:  // and this one would be read without end
          ::symlink("/dev/zero", path.c_str());
          break;
      }
      // The superuser may read any file; another user may not.
      const ChildOutcome outcome =
          ::geteuid() == 0
              ? run_detached_as({board.program, "0"}, board.dir.path, 65534)
              : run_detached({board.program, "0"}, board.dir.path);
      SCOPED_TRACE(std::string(name) + " fault " + std::to_string(fault));
      EXPECT_EQ(outcome.exit_code, 1);
      // The configuration names the files in lower case: a name that is
      // not there as written is "no such file" unless a regular file has
      // its name in another case, which is then opened.
      const char* const reasons[] = {"no such file", "no such file",
                                     "no such file", "permission denied",
                                     "no such file", "no such file"};
      const std::string shown = upper(path);
      const std::string written = lower_name(path);
      const std::string line =
          std::string(name) == "CONF.DAT" ? "line 2" : "line 1";
      EXPECT_TRUE(contains(outcome.standard_error,
                           "? Error opening file - " + shown + "\n  \"" +
                               written + "\" (" + line + " of fylox.CFG): " +
                               reasons[fault] + "\n\xE2\x96\xA0 Exiting\n"))
          << outcome.standard_error;
      EXPECT_EQ(read_file(board.dir / "DIR0"), "old plain");
      EXPECT_EQ(read_file(board.dir / "DIR0G"), "old ansi");
    }
  }
}

// The configuration names the data files as the board wrote them. A name
// that differs only in case (one that another user left in a shared
// directory, say) must not take their place.
TEST(FaultTest, TheDataFilesAreOpenedAsTheConfigurationNamesThem) {
  const FaultBoard board(300);
  // The configuration names files.dat and conf.dat, in lower case.
  write_file(board.dir / "files.dat", filebase_records(7, "GAME"));
  const ChildOutcome outcome =
      run_detached({board.program, "0"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_TRUE(contains(outcome.standard_error, "# Total 0 MB, 7 files"))
      << outcome.standard_error;
}

// A program directory that may be entered but not listed: the companion
// files are found under their upper-case names without a listing.
TEST(FaultTest, AProgramDirectoryThatCannotBeListedStillWorks) {
  const FaultBoard board(300);
  TempDirectory reports;
  ::chmod(reports.path.c_str(), 0777);
  // The superuser may list anything, so another user runs it then.
  const bool as_other = ::geteuid() == 0;
  ::chmod(board.dir.path.c_str(), as_other ? 0711 : 0111);
  const ChildOutcome outcome =
      as_other ? run_detached_as({board.program, "0"}, reports.path, 65534)
               : run_detached({board.program, "0"}, reports.path);
  ::chmod(board.dir.path.c_str(), 0755);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_TRUE(contains(read_file(reports / "DIR0"), "Games"));
}

// A report name that is no regular file is refused before anything is
// written, and what it names is left alone.
TEST(FaultTest, AReportNameThatIsNoRegularFileIsRefused) {
  const struct {
    const char* name;
    bool fifo;  // else a link to a device
  } cases[] = {{"DIR0", true}, {"DIR0G", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FaultBoard board(300);
    const std::string path = board.dir / c.name;
    ::unlink(path.c_str());
    // A device node of the test's own, so that a fault could only replace
    // a copy of /dev/null.
    const TempDirectory devices;
    const std::string device = devices / "null";
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
      ASSERT_EQ(::symlink(device.c_str(), path.c_str()), 0);
    } else {
      continue;  // devices cannot be made here
    }
    const ChildOutcome outcome =
        run_detached({board.program, "0"}, board.dir.path);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(contains(outcome.standard_error,
                         std::string("? Error opening file - ") + c.name +
                             "\n  not a regular file\n\xE2\x96\xA0 Exiting\n"))
        << outcome.standard_error;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(c.fifo ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
    if (!c.fifo) {
      ASSERT_EQ(::stat(device.c_str(), &info), 0);
      EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
  }
}

// Nothing but the two reports is ever written: a report name that leads to
// one of the run's inputs, by a link or a second name, is refused, and the
// input stays as it was.
TEST(FaultTest, AReportThatIsAnInputIsRefusedAndTheInputKept) {
  const struct {
    const char* report;
    const char* input;
    bool hard;  // a second name rather than a symbolic link
  } cases[] = {{"DIR0", "FILES.DAT", false},
               {"DIR0", "FILES.DAT", true},
               {"DIR0G", "FYLOX.CFG", false},
               {"DIR0", "CONF.DAT", true},
               {"DIR0G", "FYLOX.ARE", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.report) + " -> " + c.input);
    const FaultBoard board(300);
    const std::string report = board.dir / c.report;
    const std::string input = board.dir / c.input;
    const std::string before = read_file(input);
    ::unlink(report.c_str());
    ASSERT_EQ(c.hard ? ::link(input.c_str(), report.c_str())
                     : ::symlink(c.input, report.c_str()),
              0);
    const ChildOutcome outcome =
        run_detached({board.program, "0"}, board.dir.path);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(contains(outcome.standard_error,
                         std::string("? Error opening file - ") + c.report +
                             "\n  is an input file\n\xE2\x96\xA0 Exiting\n"))
        << outcome.standard_error;
    EXPECT_EQ(read_file(input), before);
  }
}

// The run's own standard output or error, where it is a file (the nightly
// line's `>>/var/log/fylox.log 2>&1`), and its --log file are as much the
// run's as its inputs: a report that leads to one of them (DIR0 ->
// /dev/stdout) is refused, in the run and in the check, and the log keeps
// what it held.
TEST(FaultTest, AReportThatIsTheRunsOwnOutputIsRefused) {
  const struct {
    const char* report;
    const char* target;
    const char* redirection;
    const char* mode;
    const char* refusal;
  } cases[] = {
      {"DIR0", "/dev/stdout", " >>night.log 2>&1", "0",
       "is the run's own standard output"},
      {"DIR0G", "/dev/stderr", " 2>>night.log", "0",
       "is the run's own standard error"},
      {"DIR0", "/dev/stdout", " >>night.log", "--check 0",
       "is the run's own standard output"},
      {"DIR0", "night.log", " --log night.log", "0", "is the run's own log"},
      {"DIR0G", "night.log", " --log night.log 2>/dev/null", "0",
       "is the run's own log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + c.redirection);
    const FaultBoard board(300);
    const std::string report = board.dir / c.report;
    ::unlink(report.c_str());
    ASSERT_EQ(::symlink(c.target, report.c_str()), 0);
    write_file(board.dir / "night.log", "the night before\n");
    const ChildOutcome outcome =
        run_detached({"/bin/sh", "-c",
                      std::string("exec ./fylox ") + c.mode + c.redirection},
                     board.dir.path);
    EXPECT_EQ(outcome.exit_code, 1);
    const std::string log = read_file(board.dir / "night.log");
    EXPECT_EQ(log.rfind("the night before\n", 0), 0u) << log;
    EXPECT_TRUE(contains(log + outcome.standard_error, c.refusal))
        << log << outcome.standard_error;
    struct stat info {};
    EXPECT_EQ(::lstat(report.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
  }
}

// Under a file-size limit a report too large for it is a write failure
// like any other: reported, the old report kept, no temporary file left.
// Whether replaced or rewritten in place (a report with a second hard
// link), a report that finds no room is a failure that leaves the old one.
TEST(FaultTest, AFileSizeLimitIsAWriteFailure) {
  for (const bool linked : {false, true}) {
    const FaultBoard board(300);
    if (linked) {
      ASSERT_EQ(
          ::link((board.dir / "DIR0").c_str(), (board.dir / "shown").c_str()),
          0);
    }
    const ChildOutcome outcome = run_detached(
        {"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" 0", board.program},
        board.dir.path);
    SCOPED_TRACE(linked ? "in place" : "replaced");
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(contains(outcome.standard_error,
                         "? Error writing file - DIR0\n  file too large\n"))
        << outcome.standard_error;
    if (linked) {
      EXPECT_EQ(read_file(board.dir / "shown"), "old plain");
      ::unlink((board.dir / "shown").c_str());
    }
    board.expect_old_reports_kept();
  }
}

// Temporary files that a run killed outright left behind are cleared by
// the next run: its own, of a report's name, the runner's, with no other
// link, more than a day old, in the current directory and where a link
// leads a report, under the name it leads to (there DIR0 is "plain.txt").
// A sysop's copies of a report, however named, stay.
TEST(FaultTest, StaleTemporaryFilesOfReportsAreRemoved) {
  const FaultBoard board(300);
  ::mkdir((board.dir / "shown").c_str(), 0755);
  write_file(board.dir / "shown/DIR0G", "old ansi");
  ::unlink((board.dir / "DIR0G").c_str());
  ASSERT_EQ(::symlink("shown/DIR0G", (board.dir / "DIR0G").c_str()), 0);
  write_file(board.dir / "plain.txt", "old plain");
  ::unlink((board.dir / "DIR0").c_str());
  ASSERT_EQ(::symlink("plain.txt", (board.dir / "DIR0").c_str()), 0);
  const struct {
    const char* name;
    bool stale;
    bool removed;
  } cases[] = {
      {".DIR0.fylox-Ab3XyZ", true, true},
      {".DIR12G.fylox-q9Q9q9", true, true},
      {".DIR3.json.fylox-q9Q9q9", true, true},
      {".DIRALL.fylox-Ab3XyZ", true, true},
      {".DIRALLG.fylox-Ab3XyZ", true, true},
      {".DIRALL.json.fylox-Ab3XyZ", true, true},
      {".DIRALL.jsn.fylox-Ab3XyZ", true, false},
      {"shown/.DIR0G.fylox-Ab3XyZ", true, true},
      {".plain.txt.fylox-Ab3XyZ", true, true},
      {".DIR0G.fylox-Fresh1", false, false},
      {".NOTES.fylox-Ab3XyZ", true, false},
      {".DIR0.fylox-short", true, false},
      {"DIR7.fylox-Ab3XyZ", true, false},
      {".DIR0.backup", true, false},
      {".DIR0G.orig01", true, false},
      {".DIR0.abcdef", true, false},
      {".DIR0.fylox-linked", true, false},        // hard-linked below
      {"shown/.DIR1.fylox-Ab3XyZ", true, false},  // no report of ours there
  };
  for (const auto& c : cases) {
    write_file(board.dir / c.name, "left");
    if (c.stale) {
      const timespec times[2] = {{::time(nullptr) - 2 * 86400, 0},
                                 {::time(nullptr) - 2 * 86400, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (board.dir / c.name).c_str(), times, 0),
                0);
    }
  }
  ASSERT_EQ(::link((board.dir / ".DIR0.fylox-linked").c_str(),
                   (board.dir / "shown/kept").c_str()),
            0);
  ASSERT_EQ(::link((board.dir / ".DIR0.abcdef").c_str(),
                   (board.dir / "shown/kept too").c_str()),
            0);
  const ChildOutcome outcome =
      run_detached({board.program, "0"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  for (const auto& c : cases) {
    EXPECT_EQ(::access((board.dir / c.name).c_str(), F_OK) != 0, c.removed)
        << c.name;
  }
}

// Another user's file of a temporary's name is theirs, and a link of that
// name is no temporary file: both stay.
TEST(FaultTest, StaleTemporaryNamesOfAnotherUserOrALinkStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
  const FaultBoard board(300);
  write_file(board.dir / ".DIR0.fylox-Theirs", "theirs");
  ASSERT_EQ(::chown((board.dir / ".DIR0.fylox-Theirs").c_str(), 65534, 65534),
            0);
  write_file(board.dir / "target", "kept");
  ASSERT_EQ(::symlink("target", (board.dir / ".DIR0G.fylox-ALink1").c_str()),
            0);
  const timespec times[2] = {{::time(nullptr) - 2 * 86400, 0},
                             {::time(nullptr) - 2 * 86400, 0}};
  for (const char* name : {".DIR0.fylox-Theirs", ".DIR0G.fylox-ALink1"}) {
    ASSERT_EQ(::utimensat(AT_FDCWD, (board.dir / name).c_str(), times,
                          AT_SYMLINK_NOFOLLOW),
              0);
  }
  const ChildOutcome outcome =
      run_detached({board.program, "0"}, board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(board.dir / ".DIR0.fylox-Theirs"), "theirs");
  EXPECT_EQ(read_file(board.dir / ".DIR0G.fylox-ALink1"), "kept");
}

// A board-wide run opens and writes reports on several threads; every new
// report gets the bits the umask leaves, whatever the umask.
TEST(FaultTest, NewReportsOfABoardRunGetTheUmasksBits) {
  const struct {
    const char* umask;
    mode_t mode;
  } cases[] = {{"022", 0644}, {"027", 0640}, {"077", 0600}};
  for (const auto& c : cases) {
    const FaultBoard board(300);
    ::unlink((board.dir / "DIR0").c_str());
    ::unlink((board.dir / "DIR0G").c_str());
    const ChildOutcome outcome = run_detached(
        {"/bin/sh", "-c",
         std::string("umask ") + c.umask + " && exec ./fylox --all"},
        board.dir.path);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    for (const char* name : {"DIR0", "DIR0G", "DIR1", "DIR1G"}) {
      struct stat info {};
      ASSERT_EQ(::stat((board.dir / name).c_str(), &info), 0) << name;
      EXPECT_EQ(info.st_mode & 07777, c.mode) << name << " umask " << c.umask;
    }
  }
}

// A single run under a small stack limit, which is its main thread's
// stack: no stage keeps its large buffers there (the attribute copy once
// kept two 64 KiB values).
TEST(FaultTest, ASingleRunUnderASmallStackLimitCompletes) {
  const FaultBoard board(300);
  const ChildOutcome outcome = run_detached(
      {"/bin/sh", "-c", "ulimit -s 256 && exec ./fylox 0"}, board.dir.path);
  EXPECT_EQ(outcome.signal_number, 0);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_NE(read_file(board.dir / "DIR0"), "old plain");
  board.expect_no_stray_file();
}

// A console log into a pipe whose reader has gone (`2>&1 | head`): the
// run still writes its reports and ends as if the log had been read.
TEST(FaultTest, ALogWithoutAReaderDoesNotStopTheRun) {
  const FaultBoard board(300);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::close(pipe_fds[0]);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // SIGPIPE as a shell leaves it for its commands.
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    if (::chdir(board.dir.path.c_str()) != 0) ::_exit(120);
    ::execl(board.program.c_str(), board.program.c_str(), "0",
            static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(pipe_fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(contains(read_file(board.dir / "DIR0"), "Games"));
  EXPECT_TRUE(contains(read_file(board.dir / "DIR0G"), "Games"));
}

// Data no board would write still gives a defined result, never a crash.
TEST(FaultTest, HostileDataGivesADefinedResult) {
  const std::string noise = [] {
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
      state = state * 1103515245u + 12345u;
      bytes += static_cast<char>(state >> 24);
    }
    return bytes;
  }();
  const struct {
    const char* what;
    std::string file;
    std::string bytes;
    int status;
  } cases[] = {
      {"records full of 0xFF", "FILES.DAT", std::string(567 * 300, '\xFF'), 0},
      {"a conference full of 0xFF, name and codes without NUL", "CONF.DAT",
       std::string(2803 * 2, '\xFF'), 0},
      {"area codes without NUL", "FILES.DAT",
       filebase_records(500, std::string(471, 'G')), 0},
      {"an areas file of binary noise", "FYLOX.ARE", noise, 0},
      {"an areas file starting with Ctrl-Z", "FYLOX.ARE",
       "\x1A"
       "GAME Games\n",
       0},
      {"a configuration of one endless line", "FYLOX.CFG",
       std::string(100000, 'x'), 1},
      {"a configuration with paths of 200 characters", "FYLOX.CFG",
       "/" + std::string(199, 'p') + "\n/" + std::string(199, 'q') + "\n,\n",
       1},
      {"a configuration starting with Ctrl-Z", "FYLOX.CFG", "\x1A/a\n/b\n,\n",
       1},
      {"a configuration of binary noise", "FYLOX.CFG", noise, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FaultBoard board(300);
    write_file(board.dir / c.file, c.bytes);
    const ChildOutcome outcome =
        run_detached({board.program, "0"}, board.dir.path);
    EXPECT_EQ(outcome.signal_number, 0);
    EXPECT_EQ(outcome.exit_code, c.status) << outcome.standard_error;
    if (c.status == 0) {
      EXPECT_NE(read_file(board.dir / "DIR0"), "old plain");
    } else {
      board.expect_old_reports_kept();
    }
  }
}

// One whole run under valgrind's memcheck: no invalid access, no use of an
// undefined value, no leak.
TEST(FaultTest, AWholeRunIsCleanUnderMemcheck) {
#if defined(FYLOX_SANITIZED)
  GTEST_SKIP() << "a sanitizer build cannot run under valgrind";
#endif
  if (::access("/usr/bin/valgrind", X_OK) != 0) {
    GTEST_SKIP() << "valgrind is not installed";
  }
  const FaultBoard board(3000);
  const ChildOutcome outcome = run_detached(
      {"/usr/bin/valgrind", "--error-exitcode=99", "--leak-check=full",
       "--errors-for-leak-kinds=definite,indirect", board.program, "0"},
      board.dir.path);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_TRUE(contains(outcome.standard_error, "ERROR SUMMARY: 0 errors"));
}

}  // namespace
