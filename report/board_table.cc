/*
 * Prints a table of conferences with their file, byte and download counts as coloured lines
 * through a report writer. The layout stands in constant arrays of pieces, and the functions only
 * pair an array with the values for its fields. A caller begins the table, adds a row for each
 * conference and ends it with totals it has summed itself, since nothing is added up or kept
 * between calls here.
 */
#include "report/board_table.h"

#include <cstdio>

#include "console/version.h"

namespace {

// A row's full width: 33 columns up to the second bar, then 1 + 10 + 1 for files, 1 + 17 + 1 for
// bytes and 1 + 11 for downloads, 76 in all. A changed column width has to be carried into this
// number, the header's spacing and the footer.
constexpr int kRuleLength = 76;
constexpr int kNameWidth = 24;

// The footer's label is as wide as the rows up to their second column line.
constexpr int kFooterLabelWidth = 33;
static_assert(kProgramVersionLength + sizeof kFooterMaker - 1 <=
                  kFooterLabelWidth,
              "the label fits its columns");

constexpr Piece kHeader[] = {
    {nullptr, Field::kNone, 0, "    "},
    {"0;32", Field::kNone, 0, "# "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR "        "},
    {"0;36", Field::kNone, 0, "Conference        "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR "     "},
    {"0;31", Field::kNone, 0, "Files "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR "            "},
    {"0;35", Field::kNone, 0, "Bytes "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR "        "},
    {"1;34", Field::kNone, 0, "DLs\n"},
};

constexpr Piece kRule[] = {{"1;30", Field::kRule, kRuleLength, "\n"}};

constexpr Piece kRow[] = {
    {"1;32", Field::kIndex, 5, " "},
    {"0", Field::kNone, 0, FYLOX_VBAR " "},
    {"1;36", Field::kTitle, -kNameWidth, " "},
    {"0", Field::kNone, 0, FYLOX_VBAR},
    {"1;31", Field::kFiles, 10, " "},
    {"0", Field::kNone, 0, FYLOX_VBAR},
    {"1;35", Field::kBytes, 17, " "},
    {"0", Field::kNone, 0, FYLOX_VBAR},
    {"1;34", Field::kDownloads, 11, "\n"},
};

constexpr Piece kFooter[] = {
    {"1;31", Field::kLabel, -kFooterLabelWidth, ""},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR},
    {"0;31", Field::kFiles, 10, " "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR},
    {"0;35", Field::kBytes, 17, " "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR},
    {"0;34", Field::kDownloads, 11, ""},
    {"0", Field::kNone, 0, "\n"},
};

}  // namespace

void board_table_begin(ReportWriter* writer) {
  const LineValues none{};
  put_line(writer, kHeader, none);
  put_line(writer, kRule, none);
}

// The name is cut to its column and cleaned in a local copy: of 30 bytes the first 24 stay, and a
// line feed within them becomes '?' outside UTF-8, so it cannot break the row.
void board_table_row(ReportWriter* writer, const ConferenceView& view) {
  // In UTF-8 every byte is its glyph, which no terminal acts on.
  const bool glyphs = table_form(*writer) == TableForm::kUtf8;
  char name[kNameWidth + 1];
  int length = 0;
  for (; length < kNameWidth && view.name[length] != '\0'; ++length) {
    const auto byte = static_cast<unsigned char>(view.name[length]);
    const bool control = byte < 0x20 || byte == 0x7F;
    name[length] = control && !glyphs ? '?' : view.name[length];
  }
  name[length] = '\0';
  put_line(writer, kRow,
           values_of(view.number, name, view.totals.files, view.totals.bytes,
                     view.totals.downloads, writer->separator));
}

void board_table_end(ReportWriter* writer, const ConferenceTotals& totals,
                     int) {
  const LineValues none{};
  put_line(writer, kRule, none);
  char label[kFooterLabelWidth + 1];
  // Cannot be cut short: the assertion above holds both parts to 33 characters, and the buffer has
  // one more for the terminator.
  std::snprintf(label, sizeof label, "%s%s", kProgramVersion, kFooterMaker);
  // The 0 fills the index, which no footer piece shows.
  put_line(writer, kFooter,
           values_of(0, label, totals.files, totals.bytes, totals.downloads,
                     writer->separator));
}
