// The nightly crontab line that the README and the manual page give, run
// as cron runs it, on a board of 300 conferences: what it prints is what
// the sysop gets by mail, so it must be nothing after a good night, the
// failures (and only tonight's) after a bad one, however the log is
// rotated meanwhile, and word that the night was skipped when another run
// still held the log.

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"

namespace {

const std::string kSourceDirectory = FYLOX_SOURCE_DIR;

// The command of every crontab entry in `text` that runs `--all` (the
// entry less its five time fields), one per distinct line.
std::vector<std::string> nightly_commands(const std::string& text) {
  const std::string times = "15 3 * * * ";
  std::vector<std::string> commands;
  size_t at = 0;
  while ((at = text.find(times, at)) != std::string::npos) {
    const size_t end = text.find('\n', at);
    const std::string command =
        text.substr(at + times.size(), end - at - times.size());
    at = end;
    if (command.find("--all") == std::string::npos) continue;
    bool known = false;
    for (const std::string& c : commands) known = known || c == command;
    if (!known) commands.push_back(command);
  }
  return commands;
}

// A manual page's text as the reader sees it: "\-" is a hyphen, "\e" a
// backslash.
std::string unescaped_roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() &&
        (text[i + 1] == '-' || text[i + 1] == 'e')) {
      out += text[i + 1] == '-' ? '-' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string readme_nightly_command() {
  const std::vector<std::string> commands =
      nightly_commands(read_file(kSourceDirectory + "/README.md"));
  return commands.size() == 1 ? commands[0] : std::string();
}

std::string replaced_all(std::string text, const std::string& from,
                         const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos;
       at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

size_t count_of(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos;
       at += needle.size()) {
    ++count;
  }
  return count;
}

// A board of 300 conferences laid out as the documents' paths have it:
// the configuration and the data files in `bbs`, the reports in
// `bbs/display`, and the log beside them; the built program is `fylox` on
// the job's PATH.
struct NightlyBoard {
  NightlyBoard() {
    display = root / "bbs/display";
    log = root / "fylox.log";
    const ChildOutcome written = run_detached(
        {FYLOX_BOARD_WRITER, root / "bbs", "--conferences", "300"});
    EXPECT_EQ(written.exit_code, 0) << written.standard_error;
    EXPECT_EQ(::mkdir(display.c_str(), 0755), 0);
    EXPECT_EQ(::mkdir((root / "bin").c_str(), 0755), 0);
    EXPECT_EQ(::symlink(kBinary.c_str(), (root / "bin/fylox").c_str()), 0);
    command = readme_nightly_command();
    for (const char* path : {"/srv/bbs/", "/var/log/fylox.log"}) {
      EXPECT_NE(command.find(path), std::string::npos)
          << "the line has no " << path;
    }
    command = replaced_all(command, "/srv/bbs/", root / "bbs/");
    command = replaced_all(command, "/var/log/fylox.log", log);
    // Never a run on the machine's own board or log.
    for (const char* outside : {"/srv/", "/var/", "/run/"}) {
      if (command.find(outside) != std::string::npos) {
        ADD_FAILURE() << "the line still names " << outside << ": " << command;
        command = "exit 99";
      }
    }
  }

  // The line run as cron runs it: /bin/sh, no terminal, standard input
  // from /dev/null and cron's few variables, with the program's directory
  // added to its PATH.
  std::vector<std::string> job() const {
    return {"/usr/bin/env",
            "-i",
            "SHELL=/bin/sh",
            "PATH=/usr/bin:/bin:" + (root / "bin"),
            "HOME=" + root.path,
            "LOGNAME=bbs",
            "/bin/sh",
            "-c",
            command};
  }
  ChildOutcome night() const { return run_detached(job()); }
  RunningChild start_night() const { return start_detached(job(), root.path); }

  // The start line tonight's run writes, its date marked.
  std::string start() const {
    return start_line(
        {"--config", root / "bbs/FYLOX.CFG", "--all", "--log", log});
  }

  // A report that something else took the name of: both its reports fail.
  void spoil_dir2() const {
    ASSERT_EQ(::mkdir((display + "/DIR2").c_str(), 0755), 0);
  }

  TempDirectory root;
  std::string display, log, command;
};

// What a night with DIR2 a directory mails: its start line, the failure
// with its reason, and the closing count.
std::string dir2_failure_mail(const NightlyBoard& board) {
  return board.start() +
         "? Error opening file - DIR2\n"
         "  is a directory\n"
         "! 2 of 600 reports not written: DIR2 (is a directory)\n";
}

// The process named `name` in the session `session` (the job's: it is
// started in a session of its own), or -1 when there is none.
pid_t process_in_session(const std::string& name, pid_t session) {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return -1;
  pid_t found = -1;
  while (const dirent* entry = ::readdir(processes)) {
    std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) continue;
    // "pid (name) state ppid pgrp session ...": the name may hold blanks.
    const size_t open = stat.find(" (");
    const size_t close = stat.rfind(") ");
    if (open == std::string::npos || close == std::string::npos) continue;
    char state = 0;
    int parent = 0, group = 0, its_session = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%c %d %d %d", &state, &parent,
                    &group, &its_session) == 4 &&
        its_session == session &&
        stat.substr(open + 2, close - open - 2) == name) {
      found = std::atoi(entry->d_name);
    }
  }
  ::closedir(processes);
  return found;
}

// How many runs the log holds: the dated start lines that stand in a log
// for the title box, each with the job's command line.
size_t start_lines(const NightlyBoard& board) {
  std::stringstream log(read_file(board.log));
  size_t count = 0;
  for (std::string line; std::getline(log, line);) {
    if (date_marked(line + "\n") == board.start()) ++count;
  }
  return count;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the night sent to the mail: both its streams, as cron takes them.
std::string mail(const ChildOutcome& outcome) {
  return outcome.standard_output + outcome.standard_error;
}

// The size of the file at `path`, -1 while there is none.
off_t size_of(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

TEST(NightlyTest, TheReadmeAndTheManualPageGiveOneNightlyLine) {
  const std::string readme = read_file(kSourceDirectory + "/README.md");
  const std::vector<std::string> commands = nightly_commands(readme);
  ASSERT_EQ(commands.size(), 1u) << "the README's nightly lines differ";
  EXPECT_EQ(commands[0],
            "cd /srv/bbs/display && fylox --config /srv/bbs/FYLOX.CFG --all "
            "--log /var/log/fylox.log");
  // Both the quick start and the scheduling section show it.
  EXPECT_EQ(count_of(readme, "15 3 * * * " + commands[0]), 2u);
  const std::vector<std::string> manual = nightly_commands(
      unescaped_roff(read_file(kSourceDirectory + "/fylox.1")));
  EXPECT_EQ(manual, commands);
}

TEST(NightlyTest, AGoodNightMailsNothingAndIsLogged) {
  NightlyBoard board;
  ChildOutcome outcome = board.night();
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(mail(outcome), "");
  EXPECT_FALSE(read_file(board.display + "/DIR299G").empty());
  // A report rewritten in place says so under its line, which is no
  // failure either.
  ASSERT_EQ(::link((board.display + "/DIR7").c_str(),
                   (board.display + "/DIR7.copy").c_str()),
            0);
  outcome = board.night();
  EXPECT_EQ(mail(outcome), "");
  const std::string log = read_file(board.log);
  EXPECT_TRUE(contains(log, "  rewritten in place: it has other links"));
  EXPECT_EQ(count_of(log,
                     "≡ 600 reports written for 300 conferences\n"
                     "≡ Fylox completed\n"),
            2u);
  EXPECT_EQ(start_lines(board), 2u);
  EXPECT_FALSE(contains(log, "▄▄▄")) << "no title box in a log";
}

TEST(NightlyTest, AFailedNightMailsItsFailureLinesOnly) {
  NightlyBoard board;
  // Last night's failure, mended since: it stays in the log, out of
  // tonight's mail.
  const std::string last_night = board.display + "/DIR5";
  ASSERT_EQ(::mkdir(last_night.c_str(), 0755), 0);
  EXPECT_TRUE(contains(mail(board.night()), "? Error opening file - DIR5\n"));
  ASSERT_EQ(::rmdir(last_night.c_str()), 0);
  ASSERT_EQ(::unlink((board.display + "/DIR2").c_str()), 0);
  board.spoil_dir2();
  // A report rewritten in place on the same night: its reason line is not
  // a failure's.
  write_file(board.display + "/DIR7", "old");
  ASSERT_EQ(::link((board.display + "/DIR7").c_str(),
                   (board.display + "/DIR7.copy").c_str()),
            0);
  const ChildOutcome outcome = board.night();
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(date_marked(mail(outcome)), dir2_failure_mail(board));
  EXPECT_EQ(start_lines(board), 2u);
  // Everything else is in the log, as it was shown.
  const std::string log = read_file(board.log);
  EXPECT_TRUE(contains(log,
                       "■ File written successfully - DIR299G\n"
                       "! 2 of 600 reports not written: DIR2 (is a "
                       "directory)\n"
                       "■ Exiting\n"));
  EXPECT_TRUE(contains(log, "  rewritten in place: it has other links\n"));
}

// Another run holding the log (a night that has not ended, or a rotation
// waiting for it): the job does nothing but say so, and exits 75.
TEST(NightlyTest, ANightWhileAnotherRunHoldsTheLogIsSkipped) {
  NightlyBoard board;
  const std::string holder_start =
      "── 2026-12-25 03:15:02 +0100 ── fylox --all\n";
  const struct {
    std::string logged;   // what the log holds
    std::string started;  // the skipped line's date of the holder's start
  } cases[] = {
      // The holder's own start line is the last one, its run not ended.
      {"── 2026-12-24 03:15:01 +0100 ── fylox --all\n≡ Fylox completed\n" +
           holder_start + "% Processing all conferences - 1 of 1 listed\n",
       "2026-12-25 03:15:02 +0100"},
      // A long night: its start line far above the log's end.
      {holder_start +
           [] {
             std::string lines;
             for (int n = 0; n < 5000; ++n) {
               lines += "% Processing conference " + std::to_string(n) +
                        " - Conference " + std::to_string(n) + "\n";
             }
             return lines;
           }(),
       "2026-12-25 03:15:02 +0100"},
      // The last run ended: what holds the log never said when it started.
      {holder_start + "■ Exiting\n", "earlier"},
      {"", "earlier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    write_file(board.log, c.logged);
    const int holder = ::open(board.log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const ChildOutcome outcome = board.night();
    ::close(holder);
    EXPECT_EQ(outcome.exit_code, 75);
    const std::string said = mail(outcome);
    const std::string opening = "fylox: skipped at ";
    const std::string ending = ": the run that started " + c.started +
                               " still holds " + board.log + "\n";
    EXPECT_EQ(said.compare(0, opening.size(), opening), 0) << said;
    EXPECT_TRUE(ends_with(said, ending)) << said;
    EXPECT_EQ(
        date_marked("── " + said.substr(opening.size(), 25) + " ── fylox\n"),
        start_line({}))
        << said;
    EXPECT_EQ(read_file(board.log), c.logged + said);
    EXPECT_NE(::access((board.display + "/DIR0").c_str(), F_OK), 0)
        << "no report touched";
  }
  // The lock given up, the next night runs and is quiet again.
  EXPECT_EQ(mail(board.night()), "");
  EXPECT_EQ(start_lines(board), 1u);
}

// A night whose log cannot be opened (its directory is gone) fails before
// any report, and says why.
TEST(NightlyTest, ANightWhoseLogCannotBeOpenedSaysWhy) {
  NightlyBoard board;
  board.command =
      replaced_all(board.command, board.log, board.root / "gone/fylox.log");
  const ChildOutcome outcome = board.night();
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(mail(outcome), "fylox: cannot open the log " +
                               (board.root / "gone/fylox.log") +
                               ": no such file\n");
  EXPECT_NE(::access((board.display + "/DIR0").c_str(), F_OK), 0);
}

// A run killed halfway (a shutdown, a sysop's kill) mails its start line
// and how far it got.
TEST(NightlyTest, AKilledNightSaysHowFarItGot) {
  NightlyBoard board;
  RunningChild job = board.start_night();
  ASSERT_GT(job.pid, 0);
  pid_t program = -1;
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (program < 0 && std::chrono::steady_clock::now() < give_up) {
    if (contains(read_file(board.log), "DIR20G\n")) {
      program = process_in_session("fylox", job.pid);
      ASSERT_GT(program, 0) << "the run ended before it could be killed";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ASSERT_GT(program, 0) << "the run never wrote DIR20G";
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  const ChildOutcome outcome = finish(job);
  EXPECT_EQ(outcome.exit_code, 128 + SIGTERM);
  const std::string text = date_marked(mail(outcome));
  ASSERT_EQ(text.compare(0, board.start().size(), board.start()), 0) << text;
  int done = 0, written = 0;
  // The shell says how its command ended, after the program's own line.
  const std::string rest = text.substr(board.start().size());
  const std::string line = rest.substr(0, rest.find('\n') + 1);
  EXPECT_TRUE(rest == line || rest == line + "Terminated\n") << rest;
  ASSERT_EQ(std::sscanf(line.c_str(),
                        "! Interrupted by SIGTERM after %d of 300 conferences "
                        "(%d of 600 reports written)\n",
                        &done, &written),
            2)
      << text;
  EXPECT_EQ(line, "! Interrupted by SIGTERM after " + std::to_string(done) +
                      " of 300 conferences (" + std::to_string(written) +
                      " of 600 reports written)\n");
  EXPECT_GE(done, 20);
  EXPECT_LT(done, 300) << "killed halfway";
  EXPECT_EQ(written, 2 * done);
  const std::string log = read_file(board.log);
  EXPECT_TRUE(ends_with(log, "\n" + line)) << "the log ends with it too";
}

// A log rotated while a failing night runs (renamed, and a new one made,
// as logrotate does) at thirty moments spread over the run: the mail holds
// the failure every time, as it never depends on the log.
TEST(NightlyTest, ARotationDuringAFailingNightStillMailsTheFailure) {
  NightlyBoard board;
  board.spoil_dir2();
  // How far a whole failing night's log grows, to spread the moments over.
  ASSERT_EQ(date_marked(mail(board.night())), dir2_failure_mail(board));
  const off_t whole = size_of(board.log);
  ASSERT_GT(whole, 0);
  constexpr int kTries = 30;
  int during = 0;  // rotations that came while the run still wrote
  for (int i = 0; i < kTries; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(::unlink(board.log.c_str()), 0);
    RunningChild job = board.start_night();
    ASSERT_GT(job.pid, 0);
    const off_t moment = whole * i / kTries;
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (size_of(board.log) < moment &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::string rotated = board.log + ".1";
    const off_t at_rotation = size_of(board.log);
    const bool renamed = ::rename(board.log.c_str(), rotated.c_str()) == 0;
    write_file(board.log, "");
    const ChildOutcome outcome = finish(job);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(date_marked(mail(outcome)), dir2_failure_mail(board));
    // The run that had the log open keeps writing the renamed file; one
    // that opened it after the rotation, the new one.
    const std::string logged = read_file(board.log) + read_file(rotated);
    if (renamed && at_rotation < size_of(rotated)) ++during;
    EXPECT_EQ(count_of(logged, "■ Exiting\n"), 1u) << logged;
    ::unlink(rotated.c_str());
  }
  EXPECT_GT(during, 0) << "no rotation came while a run wrote its log";
}

// Two nights started together: one lists the board, the other finds the
// log held and is skipped. The program on the job's PATH waits at a gate
// until both jobs have reached it, so that a slow start of the second
// cannot let the first end before it.
TEST(NightlyTest, TwoNightsStartedTogetherListOnce) {
  NightlyBoard board;
  const std::string gate = board.root / "gate";
  const std::string wrapper = board.root / "bin/fylox";
  ASSERT_EQ(::unlink(wrapper.c_str()), 0);
  write_file(wrapper, "#!/bin/sh\nwhile [ ! -e '" + gate +
                          "' ]; do sleep 0.01; done\nexec '" + kBinary +
                          "' \"$@\"\n");
  ASSERT_EQ(::chmod(wrapper.c_str(), 0755), 0);
  RunningChild first = board.start_night();
  RunningChild second = board.start_night();
  ASSERT_GT(first.pid, 0);
  ASSERT_GT(second.pid, 0);
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((process_in_session("fylox", first.pid) < 0 ||
          process_in_session("fylox", second.pid) < 0) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  write_file(gate, "");
  ChildOutcome outcomes[] = {finish(first), finish(second)};
  if (outcomes[0].exit_code == 75) std::swap(outcomes[0], outcomes[1]);
  EXPECT_EQ(outcomes[0].exit_code, 0);
  EXPECT_EQ(mail(outcomes[0]), "");
  EXPECT_EQ(outcomes[1].exit_code, 75);
  EXPECT_TRUE(contains(mail(outcomes[1]), "fylox: skipped at "))
      << mail(outcomes[1]);
  EXPECT_EQ(start_lines(board), 1u);
  EXPECT_FALSE(read_file(board.display + "/DIR299G").empty());
}

}  // namespace
