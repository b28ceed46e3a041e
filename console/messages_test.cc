#include "console/messages.h"

#include "console/console.h"
#include "gtest/gtest.h"
#include "tests/console_script.h"
#include "tests/screen.h"

namespace {

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { recorder_attach(); }
  void TearDown() override { console_attach(nullptr); }
};

TEST_F(MessagesTest, BannerDrawsTheBoxAndLeavesTheCursorOnLineSix) {
  show_banner();
  Screen screen = make_screen();
  apply_to_screen(screen, recorder_take());

  const std::string b17(17, ' '), b19(19, ' '), b44(44, ' ');
  std::string lower, upper;
  for (int i = 0; i < 44; ++i) lower += "▄", upper += "▀";
  const std::string rows[] = {
      b17 + lower,
      b17 + "█" + b44 + "▄",
      b17 + "█" + b17 + "Fylox v1.1" + b17 + "█",
      b17 + "▀" + b44 + "█",
      b19 + upper,
  };
  const size_t tails[] = {19, 17, 17, 17, 17};  // blanks to column 80
  for (int r = 0; r < 5; ++r) {
    const std::string tail(tails[r], ' ');
    EXPECT_EQ(screen_row_text(screen, r), rows[r] + tail) << "row " << r;
  }
  EXPECT_EQ(screen.row, 5);
  EXPECT_EQ(screen.column, 0);

  // The top edge and the first left edge are white on the initial
  // background, the lower left edge white on black; grey face, black title,
  // dark grey shadow on black.
  const struct {
    int row, column, foreground, background;
  } cells[] = {
      {0, 17, kWhite, kDefaultColour}, {1, 17, kWhite, kDefaultColour},
      {1, 18, kWhite, kLightGrey},     {1, 62, kDarkGrey, kBlack},
      {2, 35, kBlack, kLightGrey},     {3, 17, kWhite, kBlack},
      {3, 62, kDarkGrey, kBlack},      {4, 19, kDarkGrey, kBlack},
      {1, 0, kWhite, kDefaultColour},  {0, 70, kDefaultColour, kDefaultColour},
  };
  for (const auto& c : cells) {
    const Cell& cell = screen_cell(screen, c.row, c.column);
    EXPECT_EQ(cell.foreground, c.foreground) << c.row << "," << c.column;
    EXPECT_EQ(cell.background, c.background) << c.row << "," << c.column;
  }
  EXPECT_EQ(screen.foreground, kDarkGrey);
  EXPECT_EQ(screen.background, kBlack);

  // A message that starts with "\n\r" leaves one blank line under the box.
  console_print("\n\rnext\n\r");
  apply_to_screen(screen, recorder_take());
  EXPECT_EQ(screen_row_text(screen, 5), std::string(80, ' '));
  EXPECT_EQ(screen_row_text(screen, 6).substr(0, 5), "next ");
}

TEST_F(MessagesTest, FileFailureMessagesAreRed) {
  report_open_error("C:\\BBS\\FYLOX.CFG");
  report_close_error("filebase");
  const std::vector<ConsoleOp> expected = {
      {OpKind::kForeground, kRed, ""},
      {OpKind::kText, 0, "? Error opening file - C:\\BBS\\FYLOX.CFG\n\r"},
      {OpKind::kForeground, kRed, ""},
      {OpKind::kText, 0, "? Error closing file - filebase\n\r"},
  };
  EXPECT_EQ(recorder_take(), expected);
}

}  // namespace
