#include "app/run_sequence.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "gtest/gtest.h"
#include "platform/file.h"
#include "platform/testing/file_faults.h"
#include "tests/board_files.h"
#include "tests/console_script.h"
#include "tests/output_capture.h"

namespace {

// A read that fails is no end of file: whichever input it hits, the run
// names the file and the system's reason, ends with its closing line and
// status 1, and writes no report, so the old ones stay.
TEST(RunStagesTest, AFailedReadOfAnyInputEndsTheRunWithoutReports) {
  TempDirectory temp;
  BoardFiles board;
  board.conference_data = conference_record("Main", {"A", "B"});
  board.areas = "A    Area one\nB    Area two\n";
  board.filebase = filebase_records(700, "A");  // more than one block
  const std::string program = lay_out_board(temp.path, board);
  const std::string data = upper(temp.path);
  const struct {
    const char* file;
    int nth;  // the read that fails
    std::string shown;
    std::string reason;  // what the reason line shows before the reason
  } cases[] = {
      {"fylox.CFG", 1, temp / "fylox.CFG", "  "},
      {"fylox.ARE", 1, temp / "fylox.ARE", "  "},
      {"CONF.DAT", 1, data + "/CONF.DAT",
       "  \"" + temp / "CONF.DAT" + "\" (line 2 of fylox.CFG): "},
      {"FILES.DAT", 2, data + "/FILES.DAT",
       "  \"" + temp / "FILES.DAT" + "\" (line 1 of fylox.CFG): "},
  };
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(temp.path.c_str()), 0);
  write_file(temp / "DIR0", "old");
  for (const auto& c : cases) {
    int status;
    std::string shown;
    {
      // Test failures go to standard output too: none is checked while it
      // is caught.
      OutputCapture output;
      recorder_attach();
      file_fault_plan(FileFault{c.file, FileOperation::kRead, c.nth,
                                kFileInputOutputError});
      const auto run = std::make_unique<::Run>();
      status = run_stages(run.get(), program.c_str(), 0);
      file_faults_clear();
      for (const ConsoleOp& op : recorder_take()) shown += op.text;
      console_attach(nullptr);
    }
    EXPECT_EQ(status, 1) << c.file;
    const std::string tail = "? Error reading file - " + c.shown + "\n\r" +
                             c.reason +
                             "input/output error\n\r\xFE Exiting\n\r";
    ASSERT_GE(shown.size(), tail.size()) << shown;
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << c.file;
    EXPECT_EQ(shown.find("100% processed"), std::string::npos) << c.file;
    EXPECT_EQ(read_file(temp / "DIR0"), "old") << c.file;
    EXPECT_EQ(file_names_in(temp.path).size(), 5u) << c.file;
  }
  ASSERT_EQ(::chdir(saved), 0);
}

}  // namespace
