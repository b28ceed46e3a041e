/*
 * Prints and sets colours with the recorder attached in place of a screen, then compares the
 * operations it received, in order.
 */
#include "app/console.h"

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
  // Colour operations carry their number and an empty text; text operations carry 0.
  const std::vector<ConsoleOp> expected = {
      {OpKind::kForeground, 14, ""},
      {OpKind::kText, 0, "#  100/ 250 files - 40% processed...\r"},
      {OpKind::kBackground, 7, ""},
      {OpKind::kText, 0, "\xFE ab   |"},
  };
  EXPECT_EQ(recorder_take(), expected);
}

// Of the 2001 characters formatted, one operation with the first 511 is expected, so the closing
// "!" is lost.
TEST_F(ConsoleTest, OverlongTextIsCutNotOverrun) {
  const std::string long_text(2000, 'x');
  console_print("%s!", long_text.c_str());
  const std::vector<ConsoleOp> ops = recorder_take();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].text, std::string(511, 'x'));
}

TEST_F(ConsoleTest, EmptyTextWritesNothing) {
  console_print("%s", "");
  EXPECT_TRUE(recorder_take().empty());
}

}  // namespace
