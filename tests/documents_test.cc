// The operator's documents hold examples a sysop copies as they stand: each
// crontab line in them must be one that crontab accepts, the README's quick
// start must work as pasted, and the systemd units must verify. The log
// the README shows must be one that a run writes.

#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"

namespace {

const std::string kSourceDirectory = FYLOX_SOURCE_DIR;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a number at `at` in `text`; false when there is none or it is not
// within `low` to `high`.
bool number_within(const std::string& text, size_t* at, int low, int high) {
  if (*at >= text.size() || !is_digit(text[*at])) return false;
  int value = 0;
  while (*at < text.size() && is_digit(text[*at]) && value < 1000) {
    value = value * 10 + (text[(*at)++] - '0');
  }
  return value >= low && value <= high;
}

// Whether `field` is a crontab time field with values from `low` to `high`:
// "*" or numbers and ranges, in a comma list, each with an optional step.
bool valid_field(const std::string& field, int low, int high) {
  std::stringstream items(field);
  std::string item;
  bool any = false;
  while (std::getline(items, item, ',')) {
    size_t at = 0;
    if (!item.empty() && item[0] == '*') {
      at = 1;
    } else {
      if (!number_within(item, &at, low, high)) return false;
      if (at < item.size() && item[at] == '-') {
        ++at;
        if (!number_within(item, &at, low, high)) return false;
      }
    }
    if (at < item.size() && item[at] == '/') {
      ++at;
      if (!number_within(item, &at, 1, 999)) return false;
    }
    if (at != item.size()) return false;
    any = true;
  }
  return any && field.back() != ',';
}

// The crontab entries of a document: its lines whose first five words are
// made of digits, stars and the signs between them, as an entry's times
// are, and that go on after them.
std::vector<std::string> crontab_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream all(text);
  std::string line;
  while (std::getline(all, line)) {
    std::stringstream words(line);
    std::string word;
    int times = 0;
    while (times < 5 && words >> word &&
           word.find_first_not_of("0123456789*,/-") == std::string::npos &&
           (is_digit(word[0]) || word[0] == '*')) {
      ++times;
    }
    if (times == 5 && words >> word) lines.push_back(line);
  }
  return lines;
}

TEST(DocumentsTest, EveryCrontabLineIsOneThatCrontabAccepts) {
  for (const char* name : {"fylox.1", "README.md"}) {
    const std::vector<std::string> lines =
        crontab_lines(read_file(kSourceDirectory + "/" + name));
    EXPECT_FALSE(lines.empty()) << name << " shows no crontab line";
    for (const std::string& line : lines) {
      SCOPED_TRACE(std::string(name) + ": " + line);
      std::stringstream words(line);
      std::string minute, hour, day, month, weekday, command;
      words >> minute >> hour >> day >> month >> weekday;
      std::getline(words, command);
      EXPECT_TRUE(valid_field(minute, 0, 59));
      EXPECT_TRUE(valid_field(hour, 0, 23));
      EXPECT_TRUE(valid_field(day, 1, 31));
      EXPECT_TRUE(valid_field(month, 1, 12));
      EXPECT_TRUE(valid_field(weekday, 0, 7));
      EXPECT_NE(command.find_first_not_of(' '), std::string::npos);
      // An entry is one line: cron knows no continuation, and the next
      // line would be read as an entry of its own ("bad minute"). In a
      // manual page a backslash is written \e.
      EXPECT_NE(command.back(), '\\');
      EXPECT_FALSE(command.size() >= 2 &&
                   command.compare(command.size() - 2, 2, "\\e") == 0);
    }
  }
}

// The README's quick start, pasted into a shell in the sample board's
// directory with the built program as `fylox`: every command does its job
// (a check that warns exits 1, as the sample board's long titles make it).
TEST(DocumentsTest, TheQuickStartWorksOnTheSampleBoard) {
  const std::string readme = read_file(kSourceDirectory + "/README.md");
  const size_t start = readme.find("\n## Quick start");
  ASSERT_NE(start, std::string::npos);
  const size_t end = readme.find("\n## ", start + 1);
  std::stringstream section(readme.substr(start, end - start));
  TempDirectory board;
  ASSERT_EQ(run_detached({FYLOX_BOARD_WRITER, board.path}).exit_code, 0);
  TempDirectory bin;
  ASSERT_EQ(::symlink(kBinary.c_str(), (bin / "fylox").c_str()), 0);
  std::string line;
  int commands = 0;
  while (std::getline(section, line)) {
    // The shell commands: indented, not a crontab entry, not the `cd` to a
    // board of the sysop's own, nor an installing step as root.
    if (line.rfind("    ", 0) != 0 || !crontab_lines(line).empty()) continue;
    const std::string command = line.substr(4);
    if (command.rfind("cd ", 0) == 0 || command.rfind("sudo ", 0) == 0) {
      continue;
    }
    SCOPED_TRACE(command);
    const ChildOutcome outcome = run_detached(
        {"/bin/sh", "-c", "PATH=" + bin.path + ":$PATH; " + command},
        board.path);
    const bool check = command.find("--check") != std::string::npos;
    EXPECT_TRUE(outcome.exit_code == 0 || (check && outcome.exit_code == 1))
        << outcome.exit_code << outcome.standard_error;
    ++commands;
  }
  EXPECT_GE(commands, 4);
  EXPECT_EQ(read_file(board / "DIR1").substr(0, 4), "  # ");
  EXPECT_FALSE(read_file(board / "DIR5G").empty()) << "--all ran";
}

// Whether `text` holds a start line's date and time at `at`, as
// "2026-12-25 03:15:02 +0100".
bool date_at(const std::string& text, size_t at) {
  const std::string shape = "####-##-## ##:##:## +####";
  if (text.size() - at < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = text[at + i];
    if (shape[i] == '#'   ? !is_digit(c)
        : shape[i] == '+' ? c != '+' && c != '-'
                          : c != shape[i]) {
      return false;
    }
  }
  return true;
}

// `text` with every date and time of a start line, which a run takes from
// the clock, masked.
std::string dates_masked(std::string text) {
  const std::string mask = "YYYY-MM-DD hh:mm:ss +hhmm";
  for (size_t at = 0; at < text.size(); ++at) {
    if (date_at(text, at)) text.replace(at, mask.size(), mask);
  }
  return text;
}

// The README's night of the sample board is what `fylox --all` writes
// there as a log today, line for line but for the date.
TEST(DocumentsTest, TheReadmeShowsTheLogOfANightOfTheSampleBoard) {
  const std::string readme = read_file(kSourceDirectory + "/README.md");
  const std::string fence = "\n```text\n";
  const size_t start = readme.find(fence);
  ASSERT_NE(start, std::string::npos);
  const size_t end = readme.find("\n```\n", start + fence.size());
  ASSERT_NE(end, std::string::npos);
  const std::string shown =
      readme.substr(start + fence.size(), end + 1 - start - fence.size());
  TempDirectory board;
  ASSERT_EQ(run_detached({FYLOX_BOARD_WRITER, board.path}).exit_code, 0);
  ASSERT_EQ(::symlink(kBinary.c_str(), (board / "fylox").c_str()), 0);
  const ChildOutcome night =
      run_detached({board / "fylox", "--all"}, board.path);
  EXPECT_EQ(night.exit_code, 0);
  EXPECT_EQ(night.standard_output, "");
  EXPECT_EQ(dates_masked(shown), dates_masked(night.standard_error))
      << "make report-image writes the README's log again";
}

// The systemd units shipped as examples verify, where systemd-analyze is
// there to say so, with the built program in place of the installed one.
TEST(DocumentsTest, TheSystemdUnitsVerify) {
  if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no systemd-analyze here";
  }
  TempDirectory units;
  for (const char* name :
       {"fylox.service", "fylox.timer", "fylox-mail@.service"}) {
    std::string text = read_file(kSourceDirectory + "/examples/linux/" + name);
    const std::string installed = "/usr/bin/fylox";
    const size_t at = text.find(installed);
    if (at != std::string::npos) text.replace(at, installed.size(), kBinary);
    write_file(units / name, text);
  }
  const ChildOutcome outcome =
      run_detached({"/bin/sh", "-c",
                    "systemd-analyze verify --man=no \"$0\" \"$1\" \"$2\" 2>&1",
                    units / "fylox.service", units / "fylox.timer",
                    units / "fylox-mail@.service"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_output;
}

// The logrotate stanza shipped as an example, with a log of the test's own
// and its user in place of bbs: logrotate accepts it, and a rotation waits,
// in the stanza's prerotate, for the run that holds the log, then leaves a
// new log the user's with the stanza's mode.
TEST(DocumentsTest, TheLogrotateStanzaWaitsForARunUnderWay) {
  const char* logrotate = "/usr/sbin/logrotate";
  if (::access(logrotate, X_OK) != 0) GTEST_SKIP() << "no logrotate here";
  const TempDirectory dir;
  const std::string log = dir / "fylox.log";
  std::string stanza =
      read_file(kSourceDirectory + "/examples/linux/fylox.logrotate");
  const passwd* user = ::getpwuid(::geteuid());
  const group* its_group = ::getgrgid(::getegid());
  ASSERT_NE(user, nullptr);
  ASSERT_NE(its_group, nullptr);
  for (const auto& change :
       {std::make_pair(std::string("/var/log/fylox.log"), log),
        std::make_pair(std::string("create 0640 bbs bbs"),
                       std::string("create 0640 ") + user->pw_name + " " +
                           its_group->gr_name)}) {
    size_t at = 0;
    int changed = 0;
    while ((at = stanza.find(change.first, at)) != std::string::npos) {
      stanza.replace(at, change.first.size(), change.second);
      at += change.second.size();
      ++changed;
    }
    EXPECT_GT(changed, 0) << "the stanza has no " << change.first;
  }
  write_file(dir / "fylox.conf", stanza);
  ASSERT_EQ(::chmod((dir / "fylox.conf").c_str(), 0644), 0);
  write_file(log, "a night\n");
  const std::vector<std::string> rotate = {logrotate, "-s", dir / "state",
                                           dir / "fylox.conf"};
  std::vector<std::string> debug = rotate;
  debug.insert(debug.begin() + 1, "-d");
  const ChildOutcome checked = run_detached(debug, dir.path);
  EXPECT_EQ(checked.exit_code, 0) << checked.standard_error;
  EXPECT_FALSE(contains(checked.standard_error, "error"))
      << checked.standard_error;

  // A run under way, as far as the lock tells.
  const int run = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(run, 0);
  ASSERT_EQ(::flock(run, LOCK_EX), 0);
  std::vector<std::string> forced = rotate;
  forced.insert(forced.begin() + 1, "-f");
  RunningChild rotation = start_detached(forced, dir.path);
  ASSERT_GT(rotation.pid, 0);
  // Time for logrotate to reach its prerotate script and wait there.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(read_file(log), "a night\n") << "rotated under a run";
  ASSERT_EQ(::write(run, "its last line\n", 14), 14);
  ::close(run);
  const ChildOutcome rotated = finish(rotation);
  EXPECT_EQ(rotated.exit_code, 0) << rotated.standard_error;
  EXPECT_EQ(read_file(log + ".1"), "a night\nits last line\n");
  struct stat created {};
  ASSERT_EQ(::stat(log.c_str(), &created), 0);
  EXPECT_EQ(created.st_size, 0);
  EXPECT_EQ(created.st_mode & 0777, 0640u);
  EXPECT_EQ(created.st_uid, ::geteuid());
}

}  // namespace
