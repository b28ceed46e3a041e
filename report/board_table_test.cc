#include "report/board_table.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/string_sink.h"

namespace {

// The board's table of `rows` in `kind`, streamed through a buffer of a
// few bytes, as the board's files stream.
struct Row {
  int16_t number;
  std::string name;
  ConferenceTotals totals;
};

std::string table_of(FileKind kind, char separator,
                     const std::vector<Row>& rows,
                     const ConferenceTotals& board) {
  auto writer = std::make_unique<ReportWriter>();
  writer_start(writer.get(), kind, separator, true);
  StringSink collected(7);
  writer->sink = collected.sink;
  writer->sink.target = &collected;
  board_table_begin(writer.get());
  const AreaTable none{};
  for (const Row& row : rows) {
    board_table_row(writer.get(), ConferenceView{row.number, row.name.c_str(),
                                                 &none, row.totals});
  }
  board_table_end(writer.get(), board, static_cast<int>(rows.size()));
  collected.sink = writer->sink;
  return collected.finished();
}

// The lines between the header's rule and the footer's.
std::string rows_of(const std::string& table) {
  const std::string rule = std::string(76, '\xC4') + "\r\n";
  const size_t from = table.find(rule) + rule.size();
  return table.substr(from, table.rfind(rule) - from);
}

std::string without_escapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      i = text.find('m', i);
      continue;
    }
    out += text[i];
  }
  return out;
}

constexpr int64_t kMost = std::numeric_limits<int64_t>::max();

TEST(BoardTableTest, RowsKeepTheirColumnsAndShowNoControlByte) {
  const std::vector<Row> rows = {
      {32767,
       "\x01\x1f\x7f\x80\xff ok and a name past its column",
       {1000, 2, -1}},
      {0, "", {0, 0, 0}},
  };
  const std::string table =
      table_of(FileKind::kPlain, ',', rows, {1000, 2, -1});
  EXPECT_EQ(rows_of(table),
            "32767 \xB3 ???\x80\xFF ok and a name past \xB3         2 \xB3"
            "            1,000 \xB3         -1\r\n"
            "    0 \xB3                          \xB3         0 \xB3"
            "                0 \xB3          0\r\n");
  EXPECT_EQ(
      without_escapes(table_of(FileKind::kAnsi, ',', rows, {1000, 2, -1})),
      table);
}

// A number wider than its column is not cut and pushes the row right; the
// separator is any byte: a NUL ends a number, a LF is a DOS line end.
TEST(BoardTableTest, NumbersAreGroupedWithAnySeparatorAndNeverCut) {
  const std::vector<Row> rows = {{7, "Big", {kMost, 1234567, 1000}}};
  EXPECT_EQ(rows_of(table_of(FileKind::kPlain, ',', rows, {})),
            "    7 \xB3 Big                      \xB3 1,234,567 \xB3"
            "9,223,372,036,854,775,807 \xB3      1,000\r\n");
  EXPECT_EQ(rows_of(table_of(FileKind::kPlain, '\0', rows, {})),
            "    7 \xB3 Big                      \xB3         1 \xB3"
            "                9 \xB3          1\r\n");
  EXPECT_EQ(
      rows_of(table_of(FileKind::kPlain, '\n', rows, {})),
      "    7 \xB3 Big                      \xB3 1\r\n234\r\n567 \xB3"
      "9\r\n223\r\n372\r\n036\r\n854\r\n775\r\n807 \xB3      1\r\n000\r\n");
}

// In UTF-8 every byte of a name is its glyph, cut to the column's 24, and
// so is a separator: no byte of data acts on a terminal or ends a line.
TEST(BoardTableTest, InUtf8EveryByteOfDataIsItsGlyph) {
  const std::string name =
      "\x1b[31mA\r\nB\x0c\x07\tC" + std::string(2801 - 13, 'z');
  const std::vector<Row> rows = {
      {0, "Main", {2501000, 2, 0}},
      {32767, name, {10000000000000000, 10000000, -1}},
      {5, "", {}},
  };
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─";
  EXPECT_EQ(
      table_of(FileKind::kText, ',', rows, {10000000002501000, 10000002, -1}),
      "    # ║        Conference        ║     Files ║            Bytes "
      "║        DLs\n" +
          rule + "\n" +
          "    0 │ Main                     │         2 │        "
          "2,501,000 │          0\n"
          "32767 │ ←[31mA♪◙B♀•○Czzzzzzzzzzz │10,000,000 │"
          "10,000,000,000,000,000 │         -1\n"
          "    5 │                          │         0 │"
          "                0 │          0\n" +
          rule + "\n" +
          "Fylox v1.1 - Quillworks          ║10,000,002 "
          "║10,000,000,002,501,000 ║         -1\n");

  const std::vector<Row> one = {{1, "A", {1234, 1234, 1234}}};
  EXPECT_NE(table_of(FileKind::kText, '\n', one, {})
                .find("    1 │ A                        │     1◙234 │"
                      "            1◙234 │      1◙234\n"),
            std::string::npos);
}

}  // namespace
