#include "console/messages.h"

#include "console/console.h"
#include "gtest/gtest.h"
#include "platform/clock.h"
#include "platform/interrupt_line.h"
#include "tests/console_script.h"
#include "tests/screen.h"

namespace {

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { recorder_attach(); }
  void TearDown() override { console_attach(nullptr); }
};

TEST_F(MessagesTest, BannerDrawsTheBoxAndLeavesTheCursorOnLineSix) {
  show_banner(0, nullptr);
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

// The board's closing count: the written form in light blue, "conference"
// for one; otherwise in red the failures joined, the input that ended the
// run first, and past three named the rest as a number.
TEST_F(MessagesTest, TheBoardCountJoinsItsFailures) {
  const FailureWords dir1{"DIR1", "is a directory"};
  const FailureWords dir2g{"DIR2G", "permission denied"};
  const FailureWords dir3{"DIR3", "disk full"};
  const FailureWords filebase{"/BBS/FILES.DAT", "input/output error"};
  const struct {
    int conferences, not_written, failures;
    std::vector<FailureWords> named;
    const FailureWords* ended_by;
    int colour;
    std::string line;
  } cases[] = {
      {4,
       0,
       0,
       {},
       nullptr,
       kLightBlue,
       "\xF0 8 reports written for 4 conferences\n\r"},
      {1,
       0,
       0,
       {},
       nullptr,
       kLightBlue,
       "\xF0 2 reports written for 1 conference\n\r"},
      {1,
       1,
       1,
       {dir2g},
       nullptr,
       kRed,
       "! 1 of 2 reports not written: DIR2G (permission denied)\n\r"},
      {3,
       5,
       3,
       {dir1, dir2g, dir3},
       nullptr,
       kRed,
       "! 5 of 6 reports not written: DIR1 (is a directory), DIR2G "
       "(permission denied), DIR3 (disk full)\n\r"},
      {9,
       12,
       7,
       {dir1, dir2g, dir3},
       nullptr,
       kRed,
       "! 12 of 18 reports not written: DIR1 (is a directory), DIR2G "
       "(permission denied), DIR3 (disk full), and 4 more\n\r"},
      {2,
       4,
       0,
       {},
       &filebase,
       kRed,
       "! 4 of 4 reports not written: /BBS/FILES.DAT (input/output "
       "error)\n\r"},
      {5,
       9,
       4,
       {dir1, dir2g, dir3},
       &filebase,
       kRed,
       "! 9 of 10 reports not written: /BBS/FILES.DAT (input/output error), "
       "DIR1 (is a directory), DIR2G (permission denied), DIR3 (disk full), "
       "and 1 more\n\r"},
  };
  for (const auto& c : cases) {
    show_board_count(c.conferences, 2 * c.conferences, c.not_written, false, 0,
                     c.ended_by, c.named.data(),
                     static_cast<int>(c.named.size()), c.failures);
    const std::vector<ConsoleOp> expected = {
        {OpKind::kForeground, c.colour, ""}, {OpKind::kText, 0, c.line}};
    EXPECT_EQ(recorder_take(), expected);
  }
}

// Where files that hold their content already are left alone, the count
// says how many of the files up to date were written and how many left
// unchanged; a failure is told as without that.
TEST_F(MessagesTest, TheBoardCountOfFilesLeftAloneSaysHowMany) {
  const struct {
    int conferences, unchanged, not_written;
    int colour;
    std::string line;
  } cases[] = {
      {4, 3, 0, kLightBlue,
       "\xF0 8 reports up to date for 4 conferences: 5 written, 3 "
       "unchanged\n\r"},
      {1, 2, 0, kLightBlue,
       "\xF0 2 reports up to date for 1 conference: 0 written, 2 "
       "unchanged\n\r"},
      {3, 0, 0, kLightBlue,
       "\xF0 6 reports up to date for 3 conferences: 6 written, 0 "
       "unchanged\n\r"},
      {2, 1, 1, kRed, "! 1 of 4 reports not written: DIR2G (disk full)\n\r"},
  };
  for (const auto& c : cases) {
    const FailureWords dir2g{"DIR2G", "disk full"};
    show_board_count(c.conferences, 2 * c.conferences, c.not_written, true,
                     c.unchanged, nullptr, &dir2g, c.not_written,
                     c.not_written);
    const std::vector<ConsoleOp> expected = {
        {OpKind::kForeground, c.colour, ""}, {OpKind::kText, 0, c.line}};
    EXPECT_EQ(recorder_take(), expected);
  }
  show_file_unchanged("DIR12G");
  const std::vector<ConsoleOp> line = {
      {OpKind::kForeground, kCyan, ""},
      {OpKind::kText, 0, "\xFE File unchanged - DIR12G\n\r"}};
  EXPECT_EQ(recorder_take(), line);
}

// The date as a log's reader needs it: fixed widths, and the offset from
// UTC with its sign, hours and minutes, west of UTC and half-hour zones
// included.
TEST(FormatLocalTimeTest, WritesDateTimeAndOffset) {
  const struct {
    LocalTime time;
    const char* text;
  } cases[] = {
      {{2026, 12, 25, 3, 15, 2, 60}, "2026-12-25 03:15:02 +0100"},
      {{2027, 1, 1, 0, 0, 0, 0}, "2027-01-01 00:00:00 +0000"},
      {{1999, 7, 9, 23, 59, 60, -330}, "1999-07-09 23:59:60 -0530"},
      {{2026, 6, 30, 12, 5, 9, 345}, "2026-06-30 12:05:09 +0545"},
      {{2026, 3, 1, 1, 2, 3, -720}, "2026-03-01 01:02:03 -1200"},
  };
  for (const auto& c : cases) {
    char text[64];
    format_local_time(&c.time, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

// The command line after the program's path, each argument after a blank;
// one that is empty or holds a blank or a tab in single quotes, so that
// where each begins and ends can be seen.
TEST_F(MessagesTest, StartLineShowsTheCommandLineAsGiven) {
  const LocalTime when{2026, 12, 25, 3, 15, 2, 60};
  const struct {
    std::vector<const char*> arguments;
    const char* shown;
  } cases[] = {
      {{}, ""},
      {{"--config", "/srv/bbs/FYLOX.CFG", "--all"},
       " --config /srv/bbs/FYLOX.CFG --all"},
      {{""}, " ''"},
      {{"a b", "1"}, " 'a b' 1"},
      {{"a\tb"}, " 'a\tb'"},
      {{"it's"}, " it's"},
      {{"x\ny\r"}, " x\ny\r"},
  };
  for (const auto& c : cases) {
    show_start_line(&when, static_cast<int>(c.arguments.size()),
                    c.arguments.data());
    const std::vector<ConsoleOp> expected = {
        {OpKind::kText, 0,
         std::string("\xC4\xC4 2026-12-25 03:15:02 +0100 \xC4\xC4 fylox") +
             c.shown + "\n\r"}};
    EXPECT_EQ(recorder_take(), expected) << c.shown;
  }
}

// The date a skipped run gives of the run that holds the log: the last
// start line whose run has not ended, or none.
TEST(HolderStartDateTest, IsTheLastStartLineOfARunNotEnded) {
  const std::string started = "── 2026-12-25 03:15:02 +0100 ── fylox --all\n";
  const std::string later = "── 2026-12-26 03:15:02 -0030 ── fylox 3\n";
  const struct {
    std::string tail;
    HolderStart found;
    const char* date;
  } cases[] = {
      {started + "% Processing all conferences - 2 of 2 listed\n",
       HolderStart::kFound, "2026-12-25 03:15:02 +0100"},
      {started + "≡ Fylox completed\n" + later, HolderStart::kFound,
       "2026-12-26 03:15:02 -0030"},
      {started + "≡ Fylox completed\n", HolderStart::kEnded, ""},
      {started + "■ Exiting\n", HolderStart::kEnded, ""},
      {started + "! Interrupted by SIGTERM\n", HolderStart::kEnded, ""},
      // A skipped run's line ends no run; a line that is neither says
      // nothing, and an earlier part of the log may.
      {started + "fylox: skipped at 2026-12-26: the run ...\n",
       HolderStart::kFound, "2026-12-25 03:15:02 +0100"},
      {"% Processing conference 3 - x\n", HolderStart::kUnknown, ""},
      {"", HolderStart::kUnknown, ""},
      // The tail may end inside the holder's start line.
      {"── (no date) ── fy", HolderStart::kFound, "(no date)"},
      // A date with a control byte in it is not shown: the holder is
      // "earlier".
      {"── 2026\x1b[2J-12-25 ── fylox --all\n", HolderStart::kEnded, ""},
      {started + "── 2026-12-26\r? Error ── fylox 3\n", HolderStart::kEnded,
       ""},
  };
  for (const auto& c : cases) {
    char date[64] = "";
    EXPECT_EQ(
        holder_start_date(c.tail.data(), c.tail.size(), date, sizeof date),
        c.found)
        << c.tail;
    if (c.found == HolderStart::kFound) {
      EXPECT_STREQ(date, c.date) << c.tail;
    }
  }
}

// The whole board's interrupt line, as the handler words it from the last
// counts given: in the closing count's words, "up to date" where unchanged
// files are kept.
TEST(BoardInterruptedLineTest, SaysHowFarTheBoardGot) {
  char text[kInterruptTextSize];
  prepare_interrupted_line();
  EXPECT_EQ(std::string(text, interrupt_line_text("SIGTERM", text)),
            "! Interrupted by SIGTERM\n\r");
  prepare_board_interrupted_line(false);
  EXPECT_EQ(std::string(text, interrupt_line_text("SIGTERM", text)),
            "! Interrupted by SIGTERM\n\r")
      << "no count given yet";
  count_board_for_interrupt(2849, 5000, 5698, 10000);
  EXPECT_EQ(std::string(text, interrupt_line_text("SIGTERM", text)),
            "! Interrupted by SIGTERM after 2849 of 5000 conferences (5698 "
            "of 10000 reports written)\n\r");
  count_board_for_interrupt(0, 32767, 0, 2147483647);
  EXPECT_EQ(std::string(text, interrupt_line_text("SIGHUP", text)),
            "! Interrupted by SIGHUP after 0 of 32767 conferences (0 of "
            "2147483647 reports written)\n\r");
  prepare_board_interrupted_line(true);
  count_board_for_interrupt(1, 2, 3, 6);
  EXPECT_EQ(std::string(text, interrupt_line_text("SIGINT", text)),
            "! Interrupted by SIGINT after 1 of 2 conferences (3 of 6 "
            "reports up to date)\n\r");
  // Back to the plain line for the tests after.
  prepare_board_interrupted_line(false);
  EXPECT_EQ(std::string(text, interrupt_line_text("SIGINT", text)),
            "! Interrupted by SIGINT\n\r");
}

}  // namespace
