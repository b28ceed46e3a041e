#include "console/console.h"

#include <string>

#include "gtest/gtest.h"
#include "tests/console_script.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { recorder_attach(); }
  void TearDown() override { console_attach(nullptr); }
};

TEST_F(ConsoleTest, FormatsLikePrintfAndPassesColoursOn) {
  console_set_foreground(kYellow);
  console_print("# %4ld/%4ld files - %2.0f%% processed...\r", 100L, 250L, 40.0);
  console_set_background(kLightGrey);
  console_print("%c %-5s|", '\xFE', "ab");
  const std::vector<ConsoleOp> expected = {
      {OpKind::kForeground, 14, ""},
      {OpKind::kText, 0, "#  100/ 250 files - 40% processed...\r"},
      {OpKind::kBackground, 7, ""},
      {OpKind::kText, 0, "\xFE ab   |"},
  };
  EXPECT_EQ(recorder_take(), expected);
}

// A conference name fills up to its whole record, and a path up to the
// system's limit; the line end after either must still be shown.
TEST_F(ConsoleTest, TheLongestMessagesAreWrittenWhole) {
  for (const size_t length : {size_t{2801}, size_t{4095}}) {
    const std::string long_text(length, 'x');
    console_print("? Error opening file - %s\n\r", long_text.c_str());
    std::string shown;
    for (const ConsoleOp& op : recorder_take()) shown += op.text;
    EXPECT_EQ(shown, "? Error opening file - " + long_text + "\n\r");
  }
}

TEST_F(ConsoleTest, EmptyTextWritesNothing) {
  console_print("%s", "");
  EXPECT_TRUE(recorder_take().empty());
}

}  // namespace
