/*
 * Runs the board-wide listing twice over one small board laid out in a temporary directory, and
 * checks that splitting the codes over several scans changes no report. The helper gathers the
 * exit status and the recorded console text of a run; the test counts scans in that text and
 * compares the report files byte for byte.
 */
#include "app/board_run.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "gtest/gtest.h"
#include "tests/board_files.h"
#include "tests/console_script.h"
#include "tests/output_capture.h"

namespace {

struct Outcome {
  int status;
  std::string shown;
};

Outcome run_board_with_limit(const std::string& program, size_t limit) {
  Outcome outcome{};
  OutputCapture output;
  recorder_attach();
  const auto run = std::make_unique<Run>();
  const auto tallies = std::make_unique<CodeTallies>();
  tallies->limit = limit;
  outcome.status = run_board(run.get(), tallies.get(), program.c_str());
  for (const ConsoleOp& op : recorder_take()) outcome.shown += op.text;
  console_attach(nullptr);
  return outcome;
}

// Searches again from one character past each match, so overlapping matches count too.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A board whose codes do not all fit the tallies is counted a run of
// conferences at a time, a scan for each, and lists every conference as one
// pass would.
TEST(BoardRunTest, ABoardOfMoreCodesThanTheTalliesTakeIsCountedInPasses) {
  TempDirectory temp;
  BoardFiles board;
  // A is shared by conferences 0 and 1, B by 0 and 3. Under a limit of four codes, B is therefore
  // counted in both scans. Conference 2 has a single area, so no DIR2 is expected.
  board.conference_data = conference_record("One", {"A", "B"}) +
                          conference_record("Two", {"C", "A", "D"}) +
                          conference_record("Single", {"E"}) +
                          conference_record("Three", {"E", "F", "B"});
  board.areas =
      "A    Alpha\nB    Beta\nC    Gamma\nD    Delta\n"
      "E    Epsilon\nF    Zeta\n";
  // Seven codes of 40 records make 280. G belongs to no conference but is still scanned.
  for (const char* code : {"A", "B", "C", "D", "E", "F", "G"}) {
    board.filebase += filebase_records(40, code);
  }
  const std::string program = lay_out_board(temp.path, board);
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  // Reports are written to the current directory.
  ASSERT_EQ(::chdir(temp.path.c_str()), 0);

  const Outcome one_pass = run_board_with_limit(program, 0);
  std::vector<std::string> reports;
  for (const char* name : {"DIR0", "DIR0G", "DIR1", "DIR1G", "DIR3", "DIR3G"}) {
    // Each report is deleted once read, so the second run cannot pass on leftovers.
    reports.push_back(read_file(temp / name));
    ::unlink((temp / name).c_str());
  }
  // Four codes at most: conferences 0 and 1 (A, B, C, D), then 2 and 3.
  const Outcome passes = run_board_with_limit(program, 4);
  ASSERT_EQ(::chdir(saved), 0);

  EXPECT_EQ(one_pass.status, 0) << one_pass.shown;
  EXPECT_EQ(passes.status, 0) << passes.shown;
  EXPECT_EQ(occurrences(one_pass.shown, "#  280/ 280 files - 100%"), 1u);
  // The finished progress text appears once per scan, so two matches mean two passes.
  EXPECT_EQ(occurrences(passes.shown, "#  280/ 280 files - 100%"), 2u);
  // Three areas of 40 files, as in conferences 1 and 3.
  EXPECT_NE(one_pass.shown.find("# Total 0 MB, 120 files and "),
            std::string::npos)
      << one_pass.shown;
  size_t i = 0;
  for (const char* name : {"DIR0", "DIR0G", "DIR1", "DIR1G", "DIR3", "DIR3G"}) {
    EXPECT_EQ(read_file(temp / name), reports[i++]) << name;
  }
}

}  // namespace
