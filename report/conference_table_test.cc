#include "report/conference_table.h"

#include <string>

#include "gtest/gtest.h"
#include "stats/area_table.h"
#include "tests/area_rows.h"
#include "tests/string_sink.h"

namespace {

std::string rendered(TableForm form, const AreaTable& areas, char separator) {
  StringSink out;
  render_conference_table(&out.sink, form, areas, sum_totals(areas), separator);
  return out.finished();
}

std::string rule() {
  std::string line;
  for (int i = 0; i < 74; ++i) line += "─";
  return line;
}

// Each line's characters, UTF-8 decoded: a byte of the code page 437 table
// is one.
std::vector<size_t> line_widths(const std::string& text) {
  std::vector<size_t> widths{0};
  for (const char c : text) {
    if (c == '\n') {
      widths.push_back(0);
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++widths.back();
    }
  }
  return widths;
}

TEST(Utf8TableTest, IsThePlainTableInGlyphsWithLineFeeds) {
  AreaTable areas{};
  add_area(&areas, "GAME", "Games and utilities", 1234567, 12, 345);
  add_area(&areas, "HIDE", "", 5, 5, 5);
  add_area(&areas, "LONG", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", 0, 12345678,
           -2);
  add_area(&areas, "MISC", "Misc", 999, 1, 1000);
  EXPECT_EQ(rendered(TableForm::kUtf8, areas, ','),
            "  # ║                Title                ║  Files ║"
            "        Bytes ║    DLs\n" +
                rule() + "\n" +
                "  1 │ Games and utilities                 │     12 │"
                "    1,234,567 │    345\n"
                "  3 │ ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678 │"
                "12,345,678 │            0 │     -2\n"
                "  4 │ Misc                                │      1 │"
                "          999 │  1,000\n" +
                rule() + "\n" +
                "Fylox v1.1 - Quillworks                   ║"
                "12,345,691 ║    1,235,566 ║  1,343\n");

  // And so, where no data byte is a line end, it is the plain table read
  // as code page 437, its DOS line ends and last blank dropped.
  std::string plain = rendered(TableForm::kPlain, areas, ',');
  ASSERT_EQ(plain.substr(plain.size() - 3), "\r\n ");
  plain.pop_back();
  std::string read;
  for (const char c : plain) {
    if (c == '\n') {
      read += '\n';
    } else if (c != '\r') {
      read += glyphs_of(std::string(1, c));
    }
  }
  EXPECT_EQ(rendered(TableForm::kUtf8, areas, ','), read);
}

TEST(Utf8TableTest, DataBytesAreGlyphsSoOnlyTheTableEndsALine) {
  AreaTable areas{};
  // ESC, BEL, CR, LF, FF and DEL in a title of the full 35 bytes; a
  // separator that is a line feed.
  const std::string title =
      "\x1b[31mRED\x07\r\n\x0c\x7f" + std::string(22, '.');
  ASSERT_EQ(title.size(), 35u);
  add_area(&areas, "CTRL", title.c_str(), 1234567, 1, 1);
  add_area(&areas, "PLAI", "Plain", 1, 2, 3);
  const std::string text = rendered(TableForm::kUtf8, areas, '\n');

  EXPECT_NE(text.find("  1 │ ←[31mRED•♪◙♀⌂" + std::string(22, '.') +
                      " │      1 │    1◙234◙567 │      1\n"),
            std::string::npos)
      << text;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << int{byte};
  }
  // Header, rule, two rows, rule, footer: each as wide as in the code page
  // 437 table, the full title filling its column as there.
  const std::vector<size_t> widths = line_widths(text);
  EXPECT_EQ(widths, (std::vector<size_t>{74, 74, 74, 74, 74, 74, 0}));
}

TEST(Utf8TableTest, ANulSeparatorEndsEachNumberAtItsFirstGroup) {
  AreaTable areas{};
  add_area(&areas, "GAME", "Games", 1234567, 2000, -1500);
  const std::string text = rendered(TableForm::kUtf8, areas, '\0');
  EXPECT_NE(text.find("  1 │ Games                               │      2 │"
                      "            1 │     -1\n"),
            std::string::npos)
      << text;
}

}  // namespace
