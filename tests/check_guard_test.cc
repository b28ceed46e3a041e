// The check as the dry run of a run: `fylox --check N && fylox N` and
// `fylox --check && fylox --all` never pass the check and then fail the
// run, whatever stands where the reports go.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/child_process.h"
#include "tests/e2e_board.h"

namespace {

// The end-to-end board with conference 1's second "DUP" slot gone, so that
// the check of the board as laid out passes; conference 0 keeps its one
// area, which --all leaves out.
struct CleanBoard : Board {
  CleanBoard() {
    write_file(
        dir / "CONF.DAT",
        conference_record("Main board", {"GEN"}) +
            conference_record("Games and fun", {"GAME", "AB", "UTIL", "DUP"}) +
            conference_record("Other", {"GAME", "X"}));
    // Readable by the other user that runs some cases.
    ::chmod(dir.path.c_str(), 0755);
    ::chmod(program.c_str(), 0755);
    for (const char* name :
         {"FYLOX.CFG", "FYLOX.ARE", "CONF.DAT", "FILES.DAT"}) {
      ::chmod((dir / name).c_str(), 0644);
    }
  }
};

// How many times `needle` is in `haystack`; an empty needle once.
size_t occurrences(const std::string& haystack, const std::string& needle) {
  if (needle.empty()) return 1;
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// The directory the program runs in, as the check names it.
std::string real_path(const std::string& path) {
  return std::filesystem::canonical(path).string();
}

// `name` as the running user's own report, made read-only.
void read_only_report(const Board& board, const char* name) {
  write_file(board.dir / name, "old");
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown((board.dir / name).c_str(), 65534, 65534), 0);
  }
  ::chmod((board.dir / name).c_str(), 0444);
}

// The reports of a run with `arguments`, then each made read-only and the
// running user's: up to date, but not writable.
void up_to_date_read_only(const Board& board,
                          const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {board.program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ASSERT_EQ(run_detached(argv, board.dir.path).exit_code, 0);
  for (const std::string& name : file_names_in(board.dir.path)) {
    if (name.rfind("DIR", 0) != 0) continue;
    if (::geteuid() == 0) {
      EXPECT_EQ(::chown((board.dir / name).c_str(), 65534, 65534), 0);
    }
    ::chmod((board.dir / name).c_str(), 0444);
  }
}

// `name` a symbolic link to a file in another directory, the link another
// user's and the file not theirs. Without the superuser the link cannot be
// given away, so it leads to a read-only file instead.
void link_of_another_user(const Board& board, const char* name) {
  const std::string elsewhere = board.dir / "elsewhere";
  ::mkdir(elsewhere.c_str(), 0755);
  write_file(elsewhere + "/DIR", "old");
  ASSERT_EQ(::symlink((elsewhere + "/DIR").c_str(), (board.dir / name).c_str()),
            0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown((board.dir / name).c_str(), 65534, 65534), 0);
  } else {
    ::chmod((elsewhere + "/DIR").c_str(), 0444);
  }
}

// The board tool's sample board in place of the test's own.
void sample_board(const Board& board) {
  ASSERT_EQ(run_detached({FYLOX_BOARD_WRITER, board.dir.path}).exit_code, 0);
}

TEST(CheckGuardTest, APassedCheckMeansARunThatWorks) {
  // A directory the running user may not write: the superuser runs the
  // pair as another user, anyone else takes the right from themselves.
  const bool as_other = ::geteuid() == 0;
  const passwd* other = ::getpwuid(65534);
  const std::string user = as_other
                               ? (other != nullptr ? other->pw_name : "65534")
                               : ::getpwuid(::geteuid())->pw_name;
  // Why a report that is another user's link is refused: the rule, or for
  // anyone else, the read-only file the link leads to.
  const std::string link_refused =
      as_other ? "symbolic link not followed" : "permission denied";
  const struct {
    const char* what;
    std::vector<std::string> check;
    std::vector<std::string> run;
    void (*prepare)(const Board& board);
    bool unwritable;  // the directory, for the user running the pair
    int check_status;
    int run_status;
    std::vector<std::string> words;  // the check's output holds each
    // The run's output holds each: the file it failed on and why.
    std::vector<std::string> run_words;
    // Run as the unprivileged user in a directory of their own.
    bool as_user = false;
  } cases[] = {
      {"the board as laid out",
       {"--check"},
       {"--all"},
       nullptr,
       false,
       0,
       0,
       // The one-area conference is no warning of the whole board.
       {"    0      1       1         0  no: one area   Main board\n",
        "  4 created, 0 replaced, 0 rewritten in place, 0 refused\n",
        "Board: 3 conferences, 2 listed, 1 left out (1 of one area, "
        "0 of none)\n",
        "No warnings.\n"},
       {"\xE2\x89\xA1 4 reports written for 2 conferences\n"}},
      {"one conference as laid out",
       {"--check", "1"},
       {"1"},
       nullptr,
       false,
       0,
       0,
       {"  DIR1    created\n  DIR1G   created\n", "No warnings.\n"},
       {"File written successfully - DIR1G\n"}},
      {"reports written before",
       {"--check", "1"},
       {"1"},
       [](const Board& b) {
         write_file(b.dir / "DIR1", "old");
         write_file(b.dir / "DIR1G", "old");
       },
       false,
       0,
       0,
       {"  DIR1    replaced\n  DIR1G   replaced\n"},
       {"File written successfully - DIR1G\n"}},
      {"the one-area conference alone",
       {"--check", "0"},
       {"0"},
       nullptr,
       false,
       1,
       1,
       {"warning: conference 0 lists only 1 area code"},
       {"! Too few areas!"}},
      {"a board of no listed conference",
       {"--check"},
       {"--all"},
       [](const Board& b) {
         write_file(b.dir / "CONF.DAT", conference_record("Main", {"GEN"}));
       },
       false,
       1,
       1,
       {"warning: no conference has two or more areas, so --all lists none "
        "and fails\n"},
       {"! No conference has two or more areas\n"}},
      {"an unwritable directory, one conference",
       {"--check", "1"},
       {"1"},
       nullptr,
       true,
       1,
       1,
       {"  DIR1    refused: its directory ",
        "warning: DIR1 would be refused, so a run fails: its directory "},
       {"? Error opening file - DIR1\n  permission denied\n"}},
      {"an unwritable directory, the board",
       {"--check"},
       {"--all"},
       nullptr,
       true,
       1,
       1,
       {"warning: DIR1 and 3 more would be refused, so --all fails: its "
        "directory ",
        "  0 created, 0 replaced, 0 rewritten in place, 4 refused\n"},
       {"? Error opening file - DIR1\n  permission denied\n",
        "? Error opening file - DIR2\n  permission denied\n"}},
      // Reports the user may write, in a directory they may not, are
      // rewritten in place: said, and no warning.
      {"an unwritable directory with writable reports",
       {"--check", "1"},
       {"1"},
       [](const Board& b) {
         for (const char* name : {"DIR1", "DIR1G"}) {
           write_file(b.dir / name, "old");
           // The other user's own, so that only the directory is why.
           if (::geteuid() == 0) {
             EXPECT_EQ(::chown((b.dir / name).c_str(), 65534, 65534), 0);
           }
         }
       },
       true,
       0,
       0,
       {"  DIR1    rewritten in place: its directory ", "No warnings.\n"},
       {"File written successfully - DIR1G\n"}},
      {"a report that is a directory",
       {"--check"},
       {"--all"},
       [](const Board& b) { ::mkdir((b.dir / "DIR2").c_str(), 0755); },
       false,
       1,
       1,
       {"warning: DIR2 would be refused, so --all fails: is a directory\n",
        "  3 created, 0 replaced, 0 rewritten in place, 1 refused\n"},
       {"? Error opening file - DIR2\n  is a directory\n"}},
      {"a report that is an input",
       {"--check", "1"},
       {"1"},
       [](const Board& b) {
         ::symlink((b.dir / "FILES.DAT").c_str(), (b.dir / "DIR1").c_str());
       },
       false,
       1,
       1,
       {"  DIR1    refused: is an input file\n",
        "warning: DIR1 would be refused, so a run fails: is an input file\n"},
       {"? Error opening file - DIR1\n  is an input file\n"}},
      // Whatever their conferences: both are refused, each naming the
      // other, before either is written.
      {"two conferences' reports that are one file",
       {"--check"},
       {"--all"},
       [](const Board& b) {
         write_file(b.dir / "DIR2G", "old");
         ::link((b.dir / "DIR2G").c_str(), (b.dir / "DIR1").c_str());
       },
       false,
       1,
       1,
       {"warning: DIR1 would be refused, so --all fails: is the same file as "
        "DIR2G\n",
        "warning: DIR2G would be refused, so --all fails: is the same file "
        "as DIR1\n",
        "  2 created, 0 replaced, 0 rewritten in place, 2 refused\n"},
       {"? Error opening file - DIR1\n  is the same file as DIR2G\n",
        "? Error opening file - DIR2G\n  is the same file as DIR1\n"}},
      {"the second report a hard link of the first",
       {"--check", "1"},
       {"1"},
       [](const Board& b) {
         write_file(b.dir / "DIR1", "old");
         ::link((b.dir / "DIR1").c_str(), (b.dir / "DIR1G").c_str());
       },
       false,
       1,
       1,
       {"  DIR1    rewritten in place: it has other links\n",
        "warning: DIR1G would be refused, so a run fails: is the same file "
        "as DIR1\n"},
       {"? Error opening file - DIR1G\n  is the same file as DIR1\n"}},
      // The files the options add are planned as the reports are: each
      // conference's after its reports, the board's after the last, all
      // counted.
      {"the board with its own files",
       {"--check", "--summary", "--json"},
       {"--all", "--summary", "--json"},
       nullptr,
       false,
       0,
       0,
       {"  7 created, 0 replaced, 0 rewritten in place, 0 refused\n",
        "No warnings.\n"},
       {"File written successfully - DIRALL.json\n"}},
      {"a sysop's own DIRALL",
       {"--json", "--check", "--summary"},
       {"--all", "--json", "--summary"},
       [](const Board& b) { write_file(b.dir / "DIRALL", "menu"); },
       false,
       0,
       0,
       {"  6 created, 1 replaced, 0 rewritten in place, 0 refused\n"},
       {"File written successfully - DIRALL\n"}},
      {"a board file that is a directory",
       {"--check", "--summary", "--json"},
       {"--all", "--summary", "--json"},
       [](const Board& b) { ::mkdir((b.dir / "DIRALLG").c_str(), 0755); },
       false,
       1,
       1,
       {"warning: DIRALLG would be refused, so a run fails: is a "
        "directory\n",
        "  6 created, 0 replaced, 0 rewritten in place, 1 refused\n"},
       {"? Error opening file - DIRALLG\n  is a directory\n"}},
      {"one conference's JSON",
       {"--check", "1", "--json"},
       {"1", "--json"},
       nullptr,
       false,
       0,
       0,
       {"  DIR1    created\n  DIR1G   created\n  DIR1.json created\n"},
       {"File written successfully - DIR1.json\n"}},
      {"a JSON that is the plain report by a link",
       {"--check", "1", "--json"},
       {"1", "--json"},
       [](const Board& b) {
         write_file(b.dir / "DIR1", "old");
         ::link((b.dir / "DIR1").c_str(), (b.dir / "DIR1.json").c_str());
       },
       false,
       1,
       1,
       {"  DIR1.json refused: is the same file as DIR1\n",
        "warning: DIR1.json would be refused, so a run fails: is the same "
        "file as DIR1\n"},
       {"? Error opening file - DIR1.json\n  is the same file as DIR1\n"}},
      // Each case of a report's name on the form it lacks above.
      {"a report that is a directory, one conference",
       {"--check", "1"},
       {"1"},
       [](const Board& b) { ::mkdir((b.dir / "DIR1G").c_str(), 0755); },
       false,
       1,
       1,
       {"  DIR1G   refused: is a directory\n"},
       {"? Error opening file - DIR1G\n  is a directory\n"}},
      {"a FIFO for a report, one conference",
       {"--check", "1"},
       {"1"},
       [](const Board& b) { ::mkfifo((b.dir / "DIR1").c_str(), 0644); },
       false,
       1,
       1,
       {"  DIR1    refused: not a regular file\n"},
       {"? Error opening file - DIR1\n  not a regular file\n"}},
      {"a FIFO for a report, the board",
       {"--check"},
       {"--all"},
       [](const Board& b) { ::mkfifo((b.dir / "DIR2G").c_str(), 0644); },
       false,
       1,
       1,
       {"warning: DIR2G would be refused, so --all fails: not a regular "
        "file\n"},
       {"? Error opening file - DIR2G\n  not a regular file\n"}},
      // The user's own report, made read-only: refused even where the
      // directory would let it be replaced.
      {"a read-only report, one conference",
       {"--check", "1"},
       {"1"},
       [](const Board& b) { read_only_report(b, "DIR1"); },
       false,
       1,
       1,
       {"  DIR1    refused: permission denied\n"},
       {"? Error opening file - DIR1\n  permission denied\n"},
       true},
      {"a read-only report, the board",
       {"--check"},
       {"--all"},
       [](const Board& b) { read_only_report(b, "DIR2G"); },
       false,
       1,
       1,
       {"warning: DIR2G would be refused, so --all fails: permission "
        "denied\n"},
       {"? Error opening file - DIR2G\n  permission denied\n"},
       true},
      // Equal content changes nothing: the file is refused as without the
      // option.
      {"a read-only report that is already up to date, one conference",
       {"--check", "1", "--keep-unchanged"},
       {"1", "--keep-unchanged"},
       [](const Board& b) { up_to_date_read_only(b, {"1"}); },
       false,
       1,
       1,
       {"  DIR1    refused: permission denied\n"},
       {"? Error opening file - DIR1\n  permission denied\n"},
       true},
      {"a read-only report that is already up to date, the board",
       {"--check", "--keep-unchanged"},
       {"--all", "--keep-unchanged"},
       [](const Board& b) { up_to_date_read_only(b, {"--all"}); },
       false,
       1,
       1,
       {"warning: DIR1 would be refused, so --all fails: permission denied\n",
        "  0 created, 0 replaced, 0 rewritten in place, 4 refused\n"},
       {"? Error opening file - DIR1\n  permission denied\n"},
       true},
      // Another user's link, to a file that is not theirs, in the
      // display directory: not followed, whoever runs.
      {"another user's link to elsewhere, one conference",
       {"--check", "1"},
       {"1"},
       [](const Board& b) { link_of_another_user(b, "DIR1"); },
       false,
       1,
       1,
       {"  DIR1    refused: " + link_refused + "\n"},
       {"? Error opening file - DIR1\n  " + link_refused + "\n"}},
      {"another user's link to elsewhere, the board",
       {"--check"},
       {"--all"},
       [](const Board& b) { link_of_another_user(b, "DIR2"); },
       false,
       1,
       1,
       {"warning: DIR2 would be refused, so --all fails: " + link_refused +
        "\n"},
       {"? Error opening file - DIR2\n  " + link_refused + "\n"}},
      {"a report that is an input by a hard link, the board",
       {"--check"},
       {"--all"},
       [](const Board& b) {
         ::link((b.dir / "CONF.DAT").c_str(), (b.dir / "DIR2").c_str());
       },
       false,
       1,
       1,
       {"warning: DIR2 would be refused, so --all fails: is an input file\n"},
       {"? Error opening file - DIR2\n  is an input file\n"}},
      {"the second report a hard link of the first, the board",
       {"--check"},
       {"--all"},
       [](const Board& b) {
         write_file(b.dir / "DIR2", "old");
         ::link((b.dir / "DIR2").c_str(), (b.dir / "DIR2G").c_str());
       },
       false,
       1,
       1,
       {"warning: DIR2G would be refused, so --all fails: is the same file "
        "as DIR2\n",
        "  DIR2 rewritten in place: it has other links\n"},
       {"? Error opening file - DIR2G\n  is the same file as DIR2\n"}},
      // Of one conference's run, the other conference's report is only
      // another link of the file, which a run rewrites in place.
      {"two conferences' reports that are one file, one conference",
       {"--check", "1"},
       {"1"},
       [](const Board& b) {
         write_file(b.dir / "DIR2G", "old");
         ::link((b.dir / "DIR2G").c_str(), (b.dir / "DIR1").c_str());
       },
       false,
       0,
       0,
       {"  DIR1    rewritten in place: it has other links\n", "No warnings.\n"},
       {"  rewritten in place: it has other links\n"}},
      // The files --utf8 and --html add, as the reports are.
      {"a text file that is a directory, one conference",
       {"--check", "1", "--utf8", "--html"},
       {"1", "--utf8", "--html"},
       [](const Board& b) { ::mkdir((b.dir / "DIR1.txt").c_str(), 0755); },
       false,
       1,
       1,
       {"  DIR1.txt refused: is a directory\n"},
       {"? Error opening file - DIR1.txt\n  is a directory\n"}},
      {"a web page that is a FIFO, the board",
       {"--check", "--utf8", "--html"},
       {"--all", "--utf8", "--html"},
       [](const Board& b) { ::mkfifo((b.dir / "DIR2.html").c_str(), 0644); },
       false,
       1,
       1,
       {"warning: DIR2.html would be refused, so --all fails: not a regular "
        "file\n"},
       {"? Error opening file - DIR2.html\n  not a regular file\n"}},
      {"a board file that is a conference's by a link",
       {"--check", "--utf8", "--html", "--summary"},
       {"--all", "--utf8", "--html", "--summary"},
       [](const Board& b) {
         write_file(b.dir / "DIR2.txt", "old");
         ::link((b.dir / "DIR2.txt").c_str(), (b.dir / "DIRALL.html").c_str());
       },
       false,
       1,
       1,
       {"warning: DIR2.txt would be refused, so --all fails: is the same "
        "file as DIRALL.html\n",
        "warning: DIRALL.html would be refused, so a run fails: is the same "
        "file as DIR2.txt\n"},
       {"? Error opening file - DIR2.txt\n  is the same file as DIRALL.html\n",
        "? Error opening file - DIRALL.html\n  is the same file as "
        "DIR2.txt\n"}},
      {"a web page in a directory the user may not write",
       {"--check", "1", "--html"},
       {"1", "--html"},
       [](const Board& b) {
         write_file(b.dir / "DIR1", "old");
         write_file(b.dir / "DIR1G", "old");
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown((b.dir / "DIR1").c_str(), 65534, 65534), 0);
           EXPECT_EQ(::chown((b.dir / "DIR1G").c_str(), 65534, 65534), 0);
         }
       },
       true,
       1,
       1,
       {"  DIR1.html refused: its directory "},
       {"? Error opening file - DIR1.html\n"}},
      // A link to the first report's name, before a run made it: the
      // names are decided before either is written.
      {"the second report a link to the first, not yet written",
       {"--check", "1"},
       {"1"},
       [](const Board& b) { ::symlink("DIR1", (b.dir / "DIR1G").c_str()); },
       false,
       1,
       1,
       {"  DIR1G   refused: no such file\n"},
       {"? Error opening file - DIR1G\n  no such file\n"}},
      {"a report that is a link to a device",
       {"--check"},
       {"--all"},
       [](const Board& b) {
         ::symlink("/dev/null", (b.dir / "DIR2G").c_str());
       },
       false,
       1,
       1,
       {"warning: DIR2G would be refused, so --all fails: not a regular "
        "file\n"},
       {"? Error opening file - DIR2G\n  not a regular file\n"}},
      {"two conferences' reports that are one file by a symbolic link",
       {"--check"},
       {"--all"},
       [](const Board& b) {
         write_file(b.dir / "DIR2G", "old");
         ::symlink("DIR2G", (b.dir / "DIR1").c_str());
       },
       false,
       1,
       1,
       {"warning: DIR1 would be refused, so --all fails: is the same file as "
        "DIR2G\n",
        "warning: DIR2G would be refused, so --all fails: is the same file "
        "as DIR1\n"},
       {"? Error opening file - DIR1\n  is the same file as DIR2G\n",
        "? Error opening file - DIR2G\n  is the same file as DIR1\n"}},
      {"a read-only board summary",
       {"--check", "--summary"},
       {"--all", "--summary"},
       [](const Board& b) { read_only_report(b, "DIRALL"); },
       false,
       1,
       1,
       {"warning: DIRALL would be refused, so a run fails: permission "
        "denied\n"},
       {"? Error opening file - DIRALL\n  permission denied\n"},
       true},
      {"a board JSON that is an input",
       {"--check", "--json"},
       {"--all", "--json"},
       [](const Board& b) {
         ::symlink("FYLOX.ARE", (b.dir / "DIRALL.json").c_str());
       },
       false,
       1,
       1,
       {"warning: DIRALL.json would be refused, so a run fails: is an input "
        "file\n"},
       {"? Error opening file - DIRALL.json\n  is an input file\n"}},
      // The board the board tool writes, long titles and all, passes.
      {"the sample board",
       {"--check"},
       {"--all"},
       [](const Board& b) { sample_board(b); },
       false,
       0,
       0,
       {"No warnings, 11 notes.\n"},
       {"\xE2\x89\xA1 Fylox completed\n"}},
      {"the sample board, one conference",
       {"--check", "1"},
       {"1"},
       [](const Board& b) { sample_board(b); },
       false,
       0,
       0,
       {"No warnings, 1 note.\n"},
       {"\xE2\x89\xA1 Fylox completed\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CleanBoard board;
    if (c.as_user && as_other) {
      ASSERT_EQ(::chown(board.dir.path.c_str(), 65534, 65534), 0);
    }
    if (c.prepare != nullptr) c.prepare(board);
    if (c.unwritable && !as_other) ::chmod(board.dir.path.c_str(), 0555);
    const auto run = [&](const std::vector<std::string>& arguments) {
      std::vector<std::string> argv = {board.program};
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      return (c.unwritable || c.as_user) && as_other
                 ? run_detached_as(argv, board.dir.path, 65534)
                 : run_detached(argv, board.dir.path);
    };
    const std::vector<std::string> before = file_names_in(board.dir.path);
    const ChildOutcome checked = run(c.check);
    // The check writes nothing.
    EXPECT_EQ(file_names_in(board.dir.path), before);
    const ChildOutcome ran = run(c.run);
    ::chmod(board.dir.path.c_str(), 0755);
    EXPECT_EQ(checked.exit_code, c.check_status) << checked.standard_output;
    EXPECT_EQ(ran.exit_code, c.run_status) << ran.standard_error;
    for (const std::string& words : c.words) {
      EXPECT_TRUE(contains(checked.standard_output, words))
          << words << "\n"
          << checked.standard_output;
    }
    // Some refusals are the program's own words on standard output.
    const std::string console = ran.standard_output + ran.standard_error;
    for (const std::string& words : c.run_words) {
      EXPECT_TRUE(contains(console, words)) << words << "\n" << console;
    }
    // The directory and the user, where they are the reason.
    if (c.unwritable) {
      EXPECT_TRUE(contains(checked.standard_output,
                           "its directory " + real_path(board.dir.path) +
                               " may not be written by " + user))
          << checked.standard_output;
    }
  }
}

// `argv` run under an open-file limit of `limit`, soft and hard, set in
// the child (a shell that then becomes the program) and not in this
// process.
std::vector<std::string> with_open_files(std::vector<std::string> argv,
                                         long limit) {
  argv.insert(argv.begin(), {"/bin/sh", "-c",
                             "ulimit -n " + std::to_string(limit) +
                                 " && exec \"$0\" \"$@\""});
  return argv;
}

// The open-file limit at which `check` says a run has just enough room:
// the number its warning gives at a limit that falls short, found from
// the lowest limit at which the inputs open. 0 when it never says one.
long open_files_the_check_needs(const std::vector<std::string>& check,
                                const std::string& directory) {
  const std::string words = "(the run holds up to ";
  for (long limit = 8; limit < 64; ++limit) {
    const ChildOutcome checked =
        run_detached(with_open_files(check, limit), directory);
    const size_t at = checked.standard_output.find(words);
    if (at != std::string::npos) {
      return std::stol(checked.standard_output.substr(at + words.size()));
    }
  }
  return 0;
}

// What the inputs hold, each with one kind: a refusal fails the run and
// the check; a warning fails the check, and the run writes its reports,
// says the check's words on a "! " line and exits 1; a note the check says
// and passes, as the run passes. The check and the run agree on each.
TEST(CheckGuardTest, TheCheckAndTheRunAgreeOnEveryFinding) {
  const auto separator = [](const char* line) {
    return [line](const Board& b) {
      write_file(
          b.dir / "FYLOX.CFG",
          configuration_text(b.dir / "FILES.DAT", b.dir / "CONF.DAT", line));
    };
  };
  const struct {
    const char* what;
    std::function<void(const Board&)> prepare;
    int status;         // of the check and the run alike
    bool reports;       // whether the run writes them
    std::string check;  // in the check's output, of either form
    std::string run;    // in the run's console, of either form
    // The open-file limit both run under, against what the check says a
    // run holds at once: one short of it, or just that (0 for none).
    int open_files = 0;
    // Once in the board check's output, in place of `check` where that is
    // one conference's finding: whom an areas-file line concerns, and the
    // untitled codes counted and listed as distinct codes.
    std::string board = "";
  } cases[] = {
      // Refusals.
      {"an empty filebase",
       [](const Board& b) { write_file(b.dir / "FILES.DAT", ""); }, 1, false,
       "warning: the filebase holds no record, so a run refuses it",
       "): it holds no record; the reports are kept\n"},
      {"an open-file limit one short of what the run holds at once",
       [](const Board&) {}, 1, false,
       "warning: the reports could not be opened, so ",
       "? Error opening the reports\n  too many open files (the run holds up "
       "to ",
       -1},
      {"an open-file limit just enough", [](const Board&) {}, 0, true,
       "No warnings", "", +1},
      // Warnings.
      {"a byte-order mark in the areas file",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.ARE",
                    "\xEF\xBB\xBF" + read_file(b.dir / "FYLOX.ARE"));
       },
       1, true, "warning: the areas file starts with a UTF-8 byte-order mark",
       "! the areas file starts with a UTF-8 byte-order mark"},
      {"an empty third line", separator("\r\n"), 1, true,
       "warning: configuration line 3 is empty",
       "! configuration line 3 is empty"},
      {"a TAB for a separator", separator("\t\r\n"), 1, true,
       "warning: configuration line 3 starts with a control character (code "
       "9)",
       "! configuration line 3 starts with a control character (code 9)"},
      {"a no-break space from a UTF-8 editor", separator("\xC2\xA0\r\n"), 1,
       true,
       "warning: configuration line 3 starts with byte 194, the first of a "
       "UTF-8 character",
       "! configuration line 3 starts with byte 194"},
      // Notes.
      {"a filebase cut inside a record",
       [](const Board& b) {
         write_file(b.dir / "FILES.DAT",
                    read_file(b.dir / "FILES.DAT") + std::string(10, 'x'));
       },
       0, true, "note: the filebase holds 141760 bytes", ""},
      {"a title cut to 35 characters",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.ARE",
                    "GAME Games and utilities for every sort of player\r\n"
                    "AB   Misc\r\nUTIL Tools\r\nDUP  Duplicates\r\n");
       },
       0, true, "the title of \"GAME\" has 44 characters and is cut to 35", "",
       0,
       // Both listed conferences list the code: one note for the board.
       "note: conferences 1 and 2, areas file line 1: the title of "},
      {"a listed conference with nothing titled",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.ARE", "GEN  General\r\n");
       },
       0, true, "no area", "", 0,
       // GAME is untitled in both: five codes, six slots.
       "       6 area codes in listed conferences, 5 untitled codes\n"
       "No warnings, 2 notes.\n\n"
       "Untitled codes, as areas-file lines to complete with a title:\n"
       "GAME \nAB   \nUTIL \nDUP  \nX    \n"},
      {"a code in two slots",
       [](const Board& b) {
         write_file(
             b.dir / "CONF.DAT",
             conference_record("Main board", {"GEN"}) +
                 conference_record("Games and fun", {"GAME", "AB", "GAME"}) +
                 conference_record("Other", {"GAME", "X"}));
       },
       0, true, "code \"GAME\" is also in slot 1", ""},
      {"an areas-file line written with one blank",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.ARE",
                    "GAME Games\r\nAB Misc\r\nUTIL Tools\r\n");
       },
       0, true,
       "\"AB Misc\" titles nothing; its code \"AB\" is this conference's "
       "\"AB  \"",
       ""},
      {"lines after the Ctrl-Z that ends the areas file",
       [](const Board& b) {
         write_file(b.dir / "FYLOX.ARE",
                    "GAME Games\r\n\x1A"
                    "AB   Misc\r\n");
       },
       0, true, "note: areas file line 2 holds a Ctrl-Z", ""},
  };
  for (const auto& c : cases) {
    for (const bool whole_board : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (whole_board ? ", --all" : ", 1"));
      const CleanBoard board;
      c.prepare(board);
      std::vector<std::string> check =
          whole_board ? std::vector<std::string>{board.program, "--check"}
                      : std::vector<std::string>{board.program, "--check", "1"};
      std::vector<std::string> run =
          whole_board ? std::vector<std::string>{board.program, "--all"}
                      : std::vector<std::string>{board.program, "1"};
      long limit = 0;
      if (c.open_files != 0) {
        const long needed = open_files_the_check_needs(check, board.dir.path);
        ASSERT_GT(needed, 0);
        limit = c.open_files < 0 ? needed - 1 : needed;
        check = with_open_files(check, limit);
        run = with_open_files(run, limit);
      }
      const ChildOutcome checked = run_detached(check, board.dir.path);
      const ChildOutcome ran = run_detached(run, board.dir.path);
      EXPECT_EQ(checked.exit_code, c.status) << checked.standard_output;
      EXPECT_EQ(ran.exit_code, c.status) << ran.standard_error;
      // Each finding once, whichever conferences it concerns.
      EXPECT_TRUE(contains(checked.standard_output, c.check))
          << checked.standard_output;
      const std::string& once =
          whole_board && !c.board.empty() ? c.board : c.check;
      EXPECT_EQ(occurrences(checked.standard_output, once), 1u)
          << once << "\n"
          << checked.standard_output;
      if (!c.run.empty()) {
        EXPECT_TRUE(contains(ran.standard_error, c.run)) << ran.standard_error;
      } else {
        // A note is the check's alone.
        EXPECT_FALSE(contains(ran.standard_error, "\n! "))
            << ran.standard_error;
      }
      EXPECT_EQ(
          contains(ran.standard_error, "File written successfully - DIR1G\n"),
          c.reports)
          << ran.standard_error;
      EXPECT_EQ(std::filesystem::exists(board.dir / "DIR1"), c.reports);
      if (limit > 0) {
        // A run that keeps a log agrees at the same limit: its log takes
        // the descriptor the check counts for one.
        std::vector<std::string> logged = {
            board.program, whole_board ? "--all" : "1", "--log", "night.log"};
        const ChildOutcome kept =
            run_detached(with_open_files(logged, limit), board.dir.path);
        EXPECT_EQ(kept.exit_code, c.status) << kept.standard_error;
      }
    }
  }
}

// The limits a run meets, which the check sees first: a file-size limit
// below a report's size, and a display file system without room for the
// new files or that may not be written at all. Both forms of the check
// fail as the run does, for the run's reason.
TEST(CheckGuardTest, TheCheckSeesTheLimitsTheRunMeets) {
  {
    // The board's own files, measured as the run streams them: a limit
    // that every conference's file is under and the board's are not.
    const CleanBoard board;
    std::string conferences = conference_record("Main board", {"GEN"});
    for (int i = 0; i < 30; ++i) {
      conferences += conference_record("Games", {"GAME", "AB", "UTIL"});
    }
    write_file(board.dir / "CONF.DAT", conferences);
    ASSERT_EQ(run_detached({board.program, "--all", "--summary", "--json"},
                           board.dir.path)
                  .exit_code,
              0);
    std::uintmax_t largest = 0;
    for (const std::string& name : file_names_in(board.dir.path)) {
      if (name.rfind("DIR", 0) == 0 && name.rfind("DIRALL", 0) != 0) {
        largest =
            std::max(largest, std::filesystem::file_size(board.dir / name));
      }
    }
    // The shell's limit is in blocks of 512 bytes.
    const std::uintmax_t limit = (largest + 511) / 512 * 512;
    int over = 0;
    for (const char* name : {"DIRALL", "DIRALLG", "DIRALL.json"}) {
      if (std::filesystem::file_size(board.dir / name) > limit) ++over;
    }
    ASSERT_GT(std::filesystem::file_size(board.dir / "DIRALL"), limit);
    const ChildOutcome outcome = run_detached(
        {"/bin/sh", "-c",
         "trap '' XFSZ; ulimit -f " + std::to_string(limit / 512) +
             "; \"$0\" --check --summary --json; c=$?; \"$0\" --all "
             "--summary --json 2>&1; echo \"statuses $c $?\"",
         board.program},
        board.dir.path);
    EXPECT_TRUE(contains(outcome.standard_output, "statuses 1 1\n"))
        << outcome.standard_output;
    // The first of them, by the size the run writes.
    EXPECT_TRUE(contains(
        outcome.standard_output,
        "warning: DIRALL" +
            (over > 1 ? " and " + std::to_string(over - 1) + " more" : "") +
            " could not be written, so --all fails: file too large (" +
            std::to_string(std::filesystem::file_size(board.dir / "DIRALL")) +
            " bytes"))
        << outcome.standard_output;
    EXPECT_TRUE(contains(outcome.standard_output,
                         "not written: DIRALL (file too large)"))
        << outcome.standard_output;
  }
  for (const bool whole_board : {false, true}) {
    SCOPED_TRACE(whole_board ? "--all" : "1");
    const std::string check = whole_board ? "--check" : "--check 1";
    const std::string run = whole_board ? "--all" : "1";
    {
      const CleanBoard board;
      // Both statuses, the check's output, then the run's console.
      const ChildOutcome outcome = run_detached(
          {"/bin/sh", "-c",
           "trap '' XFSZ; ulimit -f 1; \"$0\" " + check + "; c=$?; \"$0\" " +
               run + " 2>&1; echo \"statuses $c $?\"",
           board.program},
          board.dir.path);
      EXPECT_TRUE(contains(outcome.standard_output, "statuses 1 1\n"))
          << outcome.standard_output;
      EXPECT_TRUE(contains(outcome.standard_output,
                           "could not be written, so " +
                               std::string(whole_board ? "--all" : "a run") +
                               " fails: file too large ("))
          << outcome.standard_output;
      EXPECT_TRUE(contains(outcome.standard_output, "  file too large\n"));
    }
    {
      // Files already up to date are left alone with --keep-unchanged,
      // so they meet no limit: both pass, the board's own files (compared
      // as they stream) too.
      const CleanBoard board;
      const std::string options = whole_board ? " --summary --json" : " --json";
      const ChildOutcome first = run_detached(
          {"/bin/sh", "-c", "exec \"$0\" " + run + options, board.program},
          board.dir.path);
      ASSERT_EQ(first.exit_code, 0) << first.standard_error;
      const ChildOutcome outcome =
          run_detached({"/bin/sh", "-c",
                        "trap '' XFSZ; ulimit -f 1; \"$0\" " + check + options +
                            " --keep-unchanged; c=$?; \"$0\" " + run + options +
                            " --keep-unchanged 2>&1; echo \"statuses $c $?\"",
                        board.program},
                       board.dir.path);
      EXPECT_TRUE(contains(outcome.standard_output, "statuses 0 0\n"))
          << outcome.standard_output;
      EXPECT_TRUE(contains(outcome.standard_output,
                           whole_board ? "File unchanged - DIRALL.json\n"
                                       : "File unchanged - DIR1.json\n"))
          << outcome.standard_output;
    }
    // A file system without the room, then one with room but without the
    // free files: of the board's, one conference's fit and both do not,
    // since the files the first creates stay as the second is written;
    // and with room for every conference's files but not the board's own
    // after them. Then one that no one may write.
    const struct {
      const char* what;
      std::string options;
      int filler_pages;
      const char* fails;  // after the check's "so ... fails: "
      const char* why;    // and in the check's output too
      const char* run;
      std::vector<std::string> outputs = {};  // the options both are given
    } full[] = {
        {"no room", "size=16k", 4, "disk full (", "they take ",
         "  disk full\n"},
        {"no free files",
         // The root directory takes one of the files.
         whole_board ? "size=1m,nr_inodes=4" : "size=1m,nr_inodes=2", 0,
         "disk full (",
         " new files, and the current directory's file system has room for ",
         "  disk full\n"},
        {"a read-only file system", "size=1m,ro", 0, "read-only file system\n",
         "would be refused", "  read-only file system\n"},
        // Eight pages, three filled: the conferences' four files fit, the
        // board's three do not.
        {"no room for the board's files",
         "size=32k",
         3,
         "disk full (",
         "they take ",
         "reports not written: DIRALL",
         {"--summary", "--json"}},
    };
    for (const auto& system : full) {
      if (!system.outputs.empty() && !whole_board) continue;
      SCOPED_TRACE(system.what);
      const CleanBoard board;
      const TempDirectory display;
      if (::geteuid() != 0 ||
          std::system(("mount -t tmpfs -o " + system.options + " tmpfs " +
                       display.path + " 2>/dev/null")
                          .c_str()) != 0) {
        GTEST_SKIP() << "no small file system can be mounted here";
      }
      // Fill what is left; tmpfs counts whole pages.
      if (system.filler_pages > 0) {
        write_file(display / "filler",
                   std::string(system.filler_pages * 4096, 'f'));
      }
      std::vector<std::string> check_argv =
          whole_board ? std::vector<std::string>{board.program, "--check"}
                      : std::vector<std::string>{board.program, "--check", "1"};
      std::vector<std::string> run_argv = {board.program,
                                           whole_board ? "--all" : "1"};
      for (const std::string& option : system.outputs) {
        check_argv.push_back(option);
        run_argv.push_back(option);
      }
      const ChildOutcome checked = run_detached(check_argv, display.path);
      const ChildOutcome ran = run_detached(run_argv, display.path);
      std::system(("umount " + display.path).c_str());
      EXPECT_EQ(checked.exit_code, 1);
      EXPECT_TRUE(contains(checked.standard_output,
                           ", so " +
                               std::string(whole_board ? "--all" : "a run") +
                               " fails: " + system.fails))
          << checked.standard_output;
      EXPECT_TRUE(contains(checked.standard_output, system.why))
          << checked.standard_output;
      EXPECT_EQ(ran.exit_code, 1);
      EXPECT_TRUE(contains(ran.standard_error, system.run))
          << ran.standard_error;
    }
  }
}

// A report rewritten in place (it has another link) that another program
// keeps locked, by any of the three locks of a POSIX system: the run waits
// about two seconds and is refused, and the check says so first.
TEST(CheckGuardTest, ALockHeldNowOnAReportRewrittenInPlaceFailsBoth) {
  using Lock = int (*)(int descriptor);
  const Lock flock_lock = [](int fd) { return ::flock(fd, LOCK_EX); };
  const Lock posix_lock = [](int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock);
  };
  const Lock ofd_lock = [](int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
  };
  const struct {
    const char* what;
    Lock lock;
    const char* name;  // the file locked
    std::vector<std::string> check;
    std::vector<std::string> run;
  } cases[] = {
      {"flock, one conference", flock_lock, "DIR1", {"--check", "1"}, {"1"}},
      {"flock, the board", flock_lock, "DIR1", {"--check"}, {"--all"}},
      {"a POSIX record lock, one conference",
       posix_lock,
       "DIR1",
       {"--check", "1"},
       {"1"}},
      {"a POSIX record lock, the board",
       posix_lock,
       "DIR1",
       {"--check"},
       {"--all"}},
      {"an OFD lock, one conference",
       ofd_lock,
       "DIR1",
       {"--check", "1"},
       {"1"}},
      {"an OFD lock, the board", ofd_lock, "DIR1", {"--check"}, {"--all"}},
      // The files the options add, the board's streamed through a spool.
      {"a POSIX record lock on the board's summary",
       posix_lock,
       "DIRALL",
       {"--check", "--summary"},
       {"--all", "--summary"}},
      {"an OFD lock on a conference's JSON",
       ofd_lock,
       "DIR1.json",
       {"--check", "1", "--json"},
       {"1", "--json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CleanBoard board;
    const std::string locked = board.dir / c.name;
    write_file(locked, "old");
    ASSERT_EQ(::link(locked.c_str(), (locked + ".kept").c_str()), 0);
    const int fd = ::open(locked.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(c.lock(fd), 0);
    const auto run = [&](const std::vector<std::string>& arguments) {
      std::vector<std::string> argv = {board.program};
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      return run_detached(argv, board.dir.path);
    };
    const ChildOutcome checked = run(c.check);
    const ChildOutcome ran = run(c.run);
    ::close(fd);
    // The board check says --all fails of a conference's file, and "a
    // run" of the board's own, as a single run's check does.
    const bool conference_file_of_board =
        c.run[0] == "--all" && std::string(c.name).rfind("DIRALL", 0) != 0;
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_TRUE(contains(checked.standard_output,
                         std::string("warning: ") + c.name +
                             " would be refused, so " +
                             (conference_file_of_board ? "--all" : "a run") +
                             " fails: in use by another program\n"))
        << checked.standard_output;
    EXPECT_EQ(ran.exit_code, 1);
    EXPECT_TRUE(contains(ran.standard_error,
                         std::string("? Error opening file - ") + c.name +
                             "\n  in use by another program\n"))
        << ran.standard_error;
    EXPECT_EQ(read_file(locked), "old");
  }
}

// A directory whose path is far longer than a line: each line that names
// it reaches its end, so that grep finds every warning whole.
TEST(CheckGuardTest, ALongDirectoryPathKeepsEveryLineWhole) {
  const CleanBoard board;
  std::string deep = board.dir.path;
  while (deep.size() < 600) {
    deep += "/" + std::string(60, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  const bool as_other = ::geteuid() == 0;
  ::chmod(deep.c_str(), 0555);
  const std::vector<std::string> argv = {board.program, "--check", "1"};
  const ChildOutcome checked =
      as_other ? run_detached_as(argv, deep, 65534) : run_detached(argv, deep);
  ::chmod(deep.c_str(), 0755);
  EXPECT_EQ(checked.exit_code, 1);
  const passwd* user = ::getpwuid(as_other ? 65534 : ::geteuid());
  const std::string why = "its directory " + real_path(deep) +
                          " may not be written by " +
                          (user != nullptr ? user->pw_name : "65534") + "\n";
  for (const char* name : {"DIR1", "DIR1G"}) {
    EXPECT_TRUE(contains(checked.standard_output,
                         std::string("warning: ") + name +
                             " would be refused, so a run fails: " + why))
        << checked.standard_output;
  }
}

// A reader that has gone (`fylox --check | head`) ends the check quietly,
// as a filter ends: nothing on standard error, and no pass. Nor does it
// read on for nobody: every read of the input named fails (the test shim),
// which a check that went on to scan or survey would show on standard
// error. The same check with a reader shows it, so the failing reads are
// seen where they are made.
TEST(CheckGuardTest, ACheckIntoAPipeWithoutAReaderEndsQuietly) {
  const CleanBoard board;
  const std::string errors = board.dir / "errors";
  // The check's standard output to `output`, its standard error to the
  // file `errors`, reads of `unread` failing. Its status.
  const auto check = [&](bool whole_board, int output, const char* unread) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      // SIGPIPE as a shell leaves it for its commands.
      ::signal(SIGPIPE, SIG_DFL);
      ::dup2(output, STDOUT_FILENO);
      const int error_fd =
          ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(error_fd, STDERR_FILENO);
      if (::chdir(board.dir.path.c_str()) != 0) ::_exit(120);
      ::setenv("LD_PRELOAD", FYLOX_SYSTEM_SHIM, 1);
      ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
      ::setenv("FYLOX_READ_ERROR_FILE", unread, 1);
      ::execl(board.program.c_str(), board.program.c_str(), "--check",
              whole_board ? static_cast<char*>(nullptr) : "1",
              static_cast<char*>(nullptr));
      ::_exit(121);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    return WEXITSTATUS(status);
  };
  for (const bool whole_board : {true, false}) {
    for (const char* unread : {"FILES.DAT", "CONF.DAT", "FYLOX.ARE"}) {
      SCOPED_TRACE(std::string(whole_board ? "--check" : "--check 1") +
                   ", reads of " + unread + " failing");
      const int read_on = ::open((board.dir / "out").c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(read_on, 0);
      EXPECT_EQ(check(whole_board, read_on, unread), 1);
      ::close(read_on);
      EXPECT_TRUE(contains(read_file(errors), "? Error reading file - "))
          << read_file(errors);

      int pipe_fds[2];
      ASSERT_EQ(::pipe(pipe_fds), 0);
      ::close(pipe_fds[0]);
      EXPECT_EQ(check(whole_board, pipe_fds[1], unread), 1);
      ::close(pipe_fds[1]);
      EXPECT_EQ(read_file(errors), "");
    }
  }
}

// A current directory removed under the shell takes no report, so the
// check of either form fails as the run does, naming the first report.
TEST(CheckGuardTest, ARemovedCurrentDirectoryFailsTheCheck) {
  const CleanBoard board;
  const struct {
    const char* check;
    const char* run;
    const char* warning;
  } pairs[] = {
      {"--check 1", "1",
       "warning: DIR1 would be refused, so a run fails: no such file\n"},
      {"--check", "--all",
       "warning: DIR1 would be refused, so --all fails: no such file\n"},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.check);
    const std::string gone = board.dir / "gone";
    ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
    // The check's output, then both statuses on a line of their own.
    const ChildOutcome outcome =
        run_detached({"/bin/sh", "-c",
                      "cd \"$1\" && rmdir \"$1\" || exit 9; \"$0\" " +
                          std::string(pair.check) + "; c=$?; \"$0\" " +
                          pair.run + " 2>/dev/null; echo \"statuses $c $?\"",
                      board.program, gone});
    EXPECT_TRUE(contains(outcome.standard_output, pair.warning))
        << outcome.standard_output;
    EXPECT_TRUE(contains(outcome.standard_output, "statuses 1 1\n"))
        << outcome.standard_output;
  }
}

}  // namespace
