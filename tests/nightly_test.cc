// The nightly crontab line that the README and the manual page give, run
// as cron runs it, on a board of 300 conferences: what it prints is what
// the sysop gets by mail, so it must be nothing after a good night, the
// failures (and only tonight's) after a bad one, and word that the night
// was skipped when the last run still held the lock.

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
// `bbs/display`, and the log and the lock file beside them; the built
// program is `fylox` on the job's PATH.
struct NightlyBoard {
  NightlyBoard() {
    display = root / "bbs/display";
    log = root / "fylox.log";
    lock = root / "fylox.lock";
    const ChildOutcome written = run_detached(
        {FYLOX_BOARD_WRITER, root / "bbs", "--conferences", "300"});
    EXPECT_EQ(written.exit_code, 0) << written.standard_error;
    EXPECT_EQ(::mkdir(display.c_str(), 0755), 0);
    EXPECT_EQ(::mkdir((root / "bin").c_str(), 0755), 0);
    EXPECT_EQ(::symlink(kBinary.c_str(), (root / "bin/fylox").c_str()), 0);
    command = readme_nightly_command();
    for (const char* path :
         {"/srv/bbs/", "/var/log/fylox.log", "/run/lock/fylox.lock"}) {
      EXPECT_NE(command.find(path), std::string::npos)
          << "the line has no " << path;
    }
    command = replaced_all(command, "/srv/bbs/", root / "bbs/");
    command = replaced_all(command, "/var/log/fylox.log", log);
    command = replaced_all(command, "/run/lock/fylox.lock", lock);
    // Never a run on the machine's own board, log or lock.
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

  TempDirectory root;
  std::string display, log, lock, command;
};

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
  const std::string opening = "── ";
  const std::string shape = "####-##-## ##:##:## +####";
  const std::string rest =
      " ── fylox --config " + board.root.path + "/bbs/FYLOX.CFG --all";
  std::stringstream log(read_file(board.log));
  size_t count = 0;
  for (std::string line; std::getline(log, line);) {
    bool dated =
        line.size() == opening.size() + shape.size() + rest.size() &&
        line.compare(0, opening.size(), opening) == 0 &&
        line.compare(opening.size() + shape.size(), rest.size(), rest) == 0;
    for (size_t i = 0; dated && i < shape.size(); ++i) {
      const char c = line[opening.size() + i];
      dated = shape[i] == '#'   ? c >= '0' && c <= '9'
              : shape[i] == '+' ? c == '+' || c == '-'
                                : c == shape[i];
    }
    if (dated) ++count;
  }
  return count;
}

// What the night sent to the mail: both its streams, as cron takes them.
std::string mail(const ChildOutcome& outcome) {
  return outcome.standard_output + outcome.standard_error;
}

TEST(NightlyTest, TheReadmeAndTheManualPageGiveOneNightlyLine) {
  const std::string readme = read_file(kSourceDirectory + "/README.md");
  const std::vector<std::string> commands = nightly_commands(readme);
  ASSERT_EQ(commands.size(), 1u) << "the README's nightly lines differ";
  // Both the quick start and the scheduling section show it.
  EXPECT_EQ(count_of(readme, "15 3 * * * " + commands[0]), 2u);
  const std::vector<std::string> manual = nightly_commands(
      unescaped_roff(read_file(kSourceDirectory + "/fylox.1")));
  EXPECT_EQ(manual, commands);
  // cron makes a line break of each %, and runs the line with /bin/sh.
  EXPECT_EQ(commands[0].find('%'), std::string::npos);
  for (const char* bash_only : {"pipefail", "[[", "$'", "<(", "&>"}) {
    EXPECT_EQ(commands[0].find(bash_only), std::string::npos) << bash_only;
  }
}

TEST(NightlyTest, AGoodNightMailsNothingAndIsLogged) {
  NightlyBoard board;
  ChildOutcome outcome = board.night();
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
  EXPECT_EQ(count_of(log, "≡ Fylox completed\n"), 2u);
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
  ASSERT_EQ(::mkdir((board.display + "/DIR2").c_str(), 0755), 0);
  // A report rewritten in place on the same night: its reason line is not
  // a failure's.
  write_file(board.display + "/DIR7", "old");
  ASSERT_EQ(::link((board.display + "/DIR7").c_str(),
                   (board.display + "/DIR7.copy").c_str()),
            0);
  const ChildOutcome outcome = board.night();
  const std::string text = mail(outcome);
  EXPECT_TRUE(contains(text, "failed (status 1)")) << text;
  EXPECT_TRUE(contains(text, "? Error opening file - DIR2\n  is a directory\n"))
      << text;
  EXPECT_FALSE(contains(text, "rewritten in place")) << text;
  EXPECT_FALSE(contains(text, "File written successfully")) << text;
  EXPECT_FALSE(contains(text, "DIR5")) << text;
  EXPECT_EQ(start_lines(board), 2u);
  // The closing count of the whole board.
  EXPECT_TRUE(contains(
      text, "\n! 2 of 600 reports not written: DIR2 (is a directory)\n"))
      << text;
  // Everything else is in the log, as it was shown.
  EXPECT_TRUE(contains(read_file(board.log),
                       "■ File written successfully - DIR2"
                       "99G\n"));
}

TEST(NightlyTest, ANightWhileTheLastStillRunsSaysItWasSkipped) {
  NightlyBoard board;
  // The last night's run, as far as flock can tell: another holder of the
  // lock file's lock.
  const int holder =
      ::open(board.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const ChildOutcome outcome = board.night();
  ::close(holder);
  const std::string text = mail(outcome);
  EXPECT_TRUE(contains(text, "skipped")) << text;
  EXPECT_FALSE(contains(text, "failed")) << text;
  EXPECT_NE(::access((board.display + "/DIR0").c_str(), F_OK), 0) << "no run";
  EXPECT_TRUE(contains(read_file(board.log), "skipped"));
  EXPECT_EQ(start_lines(board), 0u);
  // The lock given up, the next night runs and is quiet again.
  EXPECT_EQ(mail(board.night()), "");
  EXPECT_EQ(start_lines(board), 1u);
}

// A night whose run never started (here the lock file cannot be made)
// mails flock's reason, not the failures of the last night that ran.
TEST(NightlyTest, ANightThatNeverStartedSaysWhy) {
  NightlyBoard board;
  const std::string last_night = board.display + "/DIR5";
  ASSERT_EQ(::mkdir(last_night.c_str(), 0755), 0);
  EXPECT_TRUE(contains(mail(board.night()), "? Error opening file - DIR5\n"));
  board.command =
      replaced_all(board.command, board.lock, board.root / "gone/fylox.lock");
  const std::string text = mail(board.night());
  EXPECT_TRUE(contains(text, "failed (status")) << text;
  EXPECT_TRUE(contains(text, "\nflock: ")) << text;
  EXPECT_FALSE(contains(text, "DIR5")) << text;
}

// A run killed halfway (a shutdown, a sysop's kill) is a failure the mail
// tells of, with the signal in its status.
TEST(NightlyTest, AKilledNightIsAFailure) {
  NightlyBoard board;
  RunningChild job = start_detached(board.job(), board.root.path);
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
  const std::string text = mail(outcome);
  EXPECT_TRUE(contains(text, "failed (status 143)")) << text;
  EXPECT_TRUE(contains(text, "\n! Interrupted by SIGTERM\n")) << text;
  EXPECT_FALSE(contains(read_file(board.log), "DIR299G")) << "killed halfway";
}

}  // namespace
