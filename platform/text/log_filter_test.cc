#include "platform/text/log_filter.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

std::string g_passed;

void keep(const char* bytes, size_t length) { g_passed.append(bytes, length); }

// What the filter passes of `log`, given in the pieces `pieces` (a line may
// come in several writes, and its first two bytes apart).
std::string passed(const std::vector<std::string>& pieces) {
  static LogFilter filter;
  filter = LogFilter{};
  g_passed.clear();
  for (const std::string& piece : pieces) {
    log_filter_pass(&filter, piece.data(), piece.size(), keep);
  }
  return g_passed;
}

const char kStart[] = "── 2026-12-25 03:15:02 +0100 ── fylox --all\n";

TEST(LogFilterTest, PassesFailuresWithTheirReasonsUnderTheHeldStartLine) {
  const std::string start = kStart;
  const struct {
    std::vector<std::string> pieces;
    std::string expected;
  } cases[] = {
      // A good night: nothing, its start line held back for good.
      {{start, "\n≡ Fylox v1.1\n", "■ File written successfully - DIR1\n",
        "  rewritten in place: it has other links\n",
        "≡ 2 reports written for 1 conference\n", "≡ Fylox completed\n"},
       ""},
      // A failure and its reason; a reason line under a written report
      // stays out, as does what follows the failure.
      {{start, "■ File written successfully - DIR1\n",
        "  rewritten in place: it has other links\n",
        "? Error opening file - DIR2\n", "  is a directory\n",
        "■ File written successfully - DIR3\n", "  rewritten in place: x\n",
        "! 2 of 6 reports not written: DIR2 (is a directory)\n", "■ Exiting\n"},
       start + "? Error opening file - DIR2\n  is a directory\n"
               "! 2 of 6 reports not written: DIR2 (is a directory)\n"},
      // Lines in pieces, the marks split from the rest and from each
      // other; an empty line ends a failure's reasons.
      {{start.substr(0, 5), start.substr(5), "?", " Error reading file - ",
        "FILES.DAT\n", " ", " it is short\n", "\n", "  not a reason\n"},
       start + "? Error reading file - FILES.DAT\n  it is short\n"},
      // A mark needs its blank: "?x" and "!!" are no failures.
      {{start, "?x\n", "!!\n", "! Too few areas!\n"},
       start + "! Too few areas!\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passed(c.pieces), c.expected) << c.pieces.size() << " pieces";
  }
}

TEST(LogFilterTest, TheHeldLineIsReleasedOnceForALastLine) {
  LogFilter filter{};
  g_passed.clear();
  size_t length = 0;
  EXPECT_EQ(log_filter_release(&filter, &length), nullptr) << "not yet whole";
  log_filter_pass(&filter, kStart, sizeof kStart - 1, keep);
  const char* held = log_filter_release(&filter, &length);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::string(held, length), kStart);
  EXPECT_EQ(log_filter_release(&filter, &length), nullptr) << "only once";
  // A failure after it comes without the start line again.
  const std::string failure = "! Interrupted by SIGTERM\n";
  log_filter_pass(&filter, failure.data(), failure.size(), keep);
  EXPECT_EQ(g_passed, failure);
}

TEST(LogFilterTest, AnOverlongFirstLineIsStillOneLine) {
  const std::string line = std::string(40000, 'x') + "\n";
  const std::string out = passed({line, "? Error\n"});
  ASSERT_EQ(out.size(), sizeof(LogFilter{}.held) + 8);
  EXPECT_EQ(out.substr(sizeof(LogFilter{}.held) - 2, 10), "x\n? Error\n");
}

// Console text of any length is written as log lines a piece at a time;
// the filter keeps its place across the pieces (here a failure's "? " is
// split by the first piece's end).
TEST(LogFilterTest, ConsoleTextOfAnyLengthIsWrittenAsLogLines) {
  const std::string filler(331, 'x');
  const std::string text =
      "start\n\r" + filler + "\n\r? Error\n\r  why\n\rdone\n\r";
  ASSERT_EQ(text.find('?'), 340u);  // the last byte of the first piece
  LogText log{};
  g_passed.clear();
  EXPECT_TRUE(log_write(&log, nullptr, text.data(), text.size(), keep));
  EXPECT_EQ(g_passed, "start\n" + filler + "\n? Error\n  why\ndone\n");

  log = LogText{};
  static LogFilter filter;
  filter = LogFilter{};
  g_passed.clear();
  EXPECT_TRUE(log_write(&log, &filter, text.data(), text.size(), keep));
  EXPECT_EQ(g_passed, "start\n? Error\n  why\n");
  EXPECT_FALSE(log_write(&log, &filter, "more", 4, keep)) << "no line end";
}

}  // namespace
