/*
 * Most tests compare a whole page with one put together from the expected head, rows and foot, so
 * a single missing or extra byte fails. Conference tests fill an AreaTable and render it with
 * totals summed from that same table. The board test has no table: it calls begin, rows and end in
 * turn on one sink and passes its totals in as literals.
 */
#include "report/web_page.h"

#include <string>

#include "gtest/gtest.h"
#include "stats/area_table.h"
#include "tests/area_rows.h"
#include "tests/page_parts.h"
#include "tests/string_sink.h"

namespace {

std::string conference_page(int16_t number, const std::string& name,
                            const AreaTable& areas, char separator) {
  StringSink out;
  render_conference_page(&out.sink, number, name.c_str(), areas,
                         sum_totals(areas), separator);
  return out.finished();
}

// The untitled area in slot 2 gives no row but keeps its number, so the rows run 1, 3, 4. The foot
// leaves it out too: downloads are 1 - 1 + 65,535.
TEST(ConferencePageTest, IsThePageWithDataEscapedAfterItsGlyphs) {
  AreaTable areas{};
  add_area(&areas, "GAME", "Games", 1000, 1, 1);
  add_area(&areas, "HIDE", "", 5, 5, 5);
  add_area(&areas, "AB", "Letters & <more>", 2500000, 1, -1);
  // A reference already in the title is plain data, so its ampersand is escaped once more.
  add_area(&areas, "CTRL", "\x1b[1m\"B\"\x07 &amp;  x", 0, 0, 65535);
  EXPECT_EQ(
      conference_page(7, "Main <b>&\"\x1b\"", areas, ','),
      page_head("Conference 7 - Main &lt;b&gt;&amp;&quot;←&quot;", "Title") +
          page_row("1", "Games", "1", "1,000", "1") +
          page_row("3", "Letters &amp; &lt;more&gt;", "1", "2,500,000", "-1") +
          page_row("4", "←[1m&quot;B&quot;• &amp;amp;  x", "0", "0", "65,535") +
          page_foot("2", "2,501,000", "65,535"));
}

TEST(ConferencePageTest, WithoutTitledAreasTheBodyIsEmpty) {
  AreaTable areas{};
  add_area(&areas, "A", "", 3000, 3, 3);
  add_area(&areas, "B", "", 4000, 4, 4);
  EXPECT_EQ(
      conference_page(0, "Main", areas, ','),
      page_head("Conference 0 - Main", "Title") + page_foot("0", "0", "0"));
}

// Separators take the same glyph and escape step as names. A NUL ends the number after its first
// group, so 1234567 shows as 1.
TEST(ConferencePageTest, SeparatorsAreGlyphsAndEscapedToo) {
  struct Case {
    char separator;
    const char* grouped;  // 1234567 in a cell
  };
  const Case cases[] = {
      {',', "1,234,567"},
      {'&', "1&amp;234&amp;567"},
      {'"', "1&quot;234&quot;567"},
      {'<', "1&lt;234&lt;567"},
      {'\n', "1◙234◙567"},
      {'\x1b', "1←234←567"},
      {'\0', "1"},
      {'\xFF', "1\u00A0234\u00A0567"},
  };
  for (const Case& c : cases) {
    AreaTable areas{};
    add_area(&areas, "GAME", "Games", 1234567, 1, 1);
    add_area(&areas, "MORE", "", 0, 0, 0);
    const std::string page = conference_page(1, "Main", areas, c.separator);
    EXPECT_EQ(page, page_head("Conference 1 - Main", "Title") +
                        page_row("1", "Games", "1", c.grouped, "1") +
                        page_foot("1", c.grouped, "1"))
        << int{c.separator};
  }
}

TEST(ConferencePageTest, TheLongestNameIsWholeAndTheLargestPageFits) {
  // A name that fills the record, of the byte that takes the most room,
  // and every title of the full length likewise.
  const std::string name(2801, '"');
  AreaTable areas{};
  for (size_t i = 0; i < kMaxAreas; ++i) {
    add_area(&areas, "Q", std::string(kAreaTitleLength, '"').c_str(), INT64_MIN,
             INT64_MIN, INT64_MIN);
  }
  // The titles take 300 * 35 * 6 = 63,000 bytes and the name, twice, 33,612, which leaves about
  // half of the 196,608 for numbers and markup. The single hand-over checked below shows that the
  // page went out whole.
  StringSink out(kPageBufferSize);
  render_conference_page(&out.sink, 32767, name.c_str(), areas,
                         sum_totals(areas), '"');
  const std::string page = out.finished();
  EXPECT_EQ(out.hand_overs, 1);
  std::string escaped;
  for (size_t i = 0; i < name.size(); ++i) escaped += "&quot;";
  // A head with empty texts gives the offset at which the title must start, so finding it
  // elsewhere in the page fails.
  EXPECT_EQ(page.find("<title>Conference 32767 - " + escaped + "</title>"),
            page_head("", "").find("<title>"));
  EXPECT_NE(page.find("<h1>Conference 32767 - " + escaped + "</h1>"),
            std::string::npos);
}

TEST(BoardPageTest, StreamsARowPerConference) {
  StringSink out(7);
  begin_board_page(&out.sink);
  // The braces give bytes, files, downloads, while the expected rows put files before bytes.
  add_board_page_row(&out.sink, 0, "Main & more", {2501000, 2, 0}, '.');
  const std::string long_name = "\x1b[5m" + std::string(2797, 'x');
  add_board_page_row(&out.sink, 32767, long_name.c_str(), {1, 1, -1}, '.');
  add_board_page_row(&out.sink, 3, "Empty", {}, '.');
  end_board_page(&out.sink, {2501001, 3, -1}, '.');
  EXPECT_EQ(
      out.finished(),
      page_head("All conferences", "Conference") +
          page_row("0", "Main &amp; more", "2", "2.501.000", "0") +
          page_row("32767", "←[5m" + std::string(2797, 'x'), "1", "1", "-1") +
          page_row("3", "Empty", "0", "0", "0") +
          page_foot("3", "2.501.001", "-1"));
  // Over 2800 bytes through a sink of seven take many hand-overs; a low count would mean the page
  // was gathered first.
  EXPECT_GT(out.hand_overs, 100);
}

}  // namespace
