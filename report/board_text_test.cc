/*
 * Draws DIRALL.txt straight into a sink, with no report writer between, and compares the whole
 * text. The first test runs header, rows and footer in order through a buffer of a few bytes. The
 * second draws rows alone, which works because the steps share no state but the sink.
 */
#include "report/board_text.h"

#include <string>

#include "gtest/gtest.h"
#include "stats/area_table.h"
#include "tests/string_sink.h"

namespace {

std::string rule() {
  std::string line;
  for (int i = 0; i < 76; ++i) line += "─";
  return line;
}

TEST(BoardTextTest, IsTheBoardTableInGlyphs) {
  StringSink out(5);
  begin_board_text(&out.sink);
  add_board_text_row(&out.sink, 0, "Main", {2501000, 2, 0}, ',');
  // Cut to its first 24 bytes, each its glyph: ESC, CR, LF, FF, BEL, TAB.
  const std::string name =
      "\x1b[31mA\r\nB\x0c\x07\tC" + std::string(2801 - 13, 'z');
  // 13 bytes come before the run of z, so 24 - 13 = 11 of them show. The byte count takes 22
  // characters in 17 columns and pushes the row right.
  add_board_text_row(&out.sink, 32767, name.c_str(),
                     {10000000000000000, 10000000, -1}, ',');
  add_board_text_row(&out.sink, 5, "", {}, ',');
  end_board_text(&out.sink, {10000000002501000, 10000002, -1}, ',');
  EXPECT_EQ(out.finished(),
            "    # ║        Conference        ║     Files ║            Bytes "
            "║        DLs\n" +
                rule() + "\n" +
                "    0 │ Main                     │         2 │        "
                "2,501,000 │          0\n"
                "32767 │ ←[31mA♪◙B♀•○Czzzzzzzzzzz │10,000,000 │"
                "10,000,000,000,000,000 │         -1\n"
                "    5 │                          │         0 │"
                "                0 │          0\n" +
                rule() + "\n" +
                "Fylox v1.1 - Quillworks          ║10,000,002 "
                "║10,000,000,002,501,000 ║         -1\n");
}

TEST(BoardTextTest, SeparatorIsAGlyph) {
  StringSink out;
  add_board_text_row(&out.sink, 1, "A", {1234, 1234, 1234}, '\n');
  // The NUL ends 1234 after its first group, so the 10-column files field is nine blanks and "1".
  add_board_text_row(&out.sink, 2, "B", {1234, 1234, 1234}, '\0');
  EXPECT_EQ(out.finished(),
            "    1 │ A                        │     1◙234 │            1◙234 "
            "│      1◙234\n"
            "    2 │ B                        │         1 │                1 "
            "│          1\n");
}

}  // namespace
