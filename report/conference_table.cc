#include "report/conference_table.h"

#include <cstdio>
#include <cstring>

#include "console/version.h"
#include "report/grouped_number.h"
#include "report/report_sink.h"
#include "report/table_pieces.h"
#include "stats/area_table.h"

namespace {

constexpr int kRuleLength = 74;

// The footer's label is as wide as the rows up to their second column line.
constexpr int kFooterLabelWidth = 42;
static_assert(kProgramVersionLength + sizeof kFooterMaker - 1 <=
                  kFooterLabelWidth,
              "the label fits its columns");

// The largest table: a row of the one with colour is its nine colour
// sequences (7 bytes at most) and its text, whose widest fields are three
// grouped 64-bit numbers; header, rules and footer take two rows' room. In
// UTF-8 a row has no colour, but its four lines, its title and the
// separators of its numbers take up to three bytes a character.
constexpr size_t kLongestRow =
    9 * 7 + 3 + 3 + kAreaTitleLength + 3 * (kGroupedCapacity + 2) + 2;
constexpr size_t kLongestUtf8Number = kGroupedCapacity + 2 * 6;
constexpr size_t kLongestUtf8Row =
    4 + 4 * 3 + 3 * kAreaTitleLength + 3 * (kLongestUtf8Number + 1) + 2;
static_assert((kMaxAreas + 8) * kLongestRow <= kTableBufferSize &&
                  (kMaxAreas + 8) * kLongestUtf8Row <= kTableBufferSize,
              "a whole table fits the buffer");

constexpr Piece kHeader[] = {
    {nullptr, Field::kNone, 0, "  "},
    {"0;32", Field::kNone, 0, "# "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR "                "},
    {"0;36", Field::kNone, 0, "Title                "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR "  "},
    {"0;31", Field::kNone, 0, "Files "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR "        "},
    {"0;35", Field::kNone, 0, "Bytes "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR "    "},
    {"1;34", Field::kNone, 0, "DLs\n"},
};

constexpr Piece kRule[] = {{"1;30", Field::kRule, kRuleLength, "\n"}};

constexpr Piece kRow[] = {
    {"1;32", Field::kIndex, 3, " "},
    {"0", Field::kNone, 0, FYLOX_VBAR " "},
    {"1;36", Field::kTitle, -static_cast<int>(kAreaTitleLength), " "},
    {"0", Field::kNone, 0, FYLOX_VBAR},
    {"1;31", Field::kFiles, 7, " "},
    {"0", Field::kNone, 0, FYLOX_VBAR},
    {"1;35", Field::kBytes, 13, " "},
    {"0", Field::kNone, 0, FYLOX_VBAR},
    {"1;34", Field::kDownloads, 7, "\n"},
};

constexpr Piece kFooter[] = {
    {"1;31", Field::kLabel, -kFooterLabelWidth, ""},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR},
    {"0;31", Field::kFiles, 7, " "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR},
    {"0;35", Field::kBytes, 13, " "},
    {"1;30", Field::kNone, 0, FYLOX_DVBAR},
    {"0;34", Field::kDownloads, 7, ""},
    {"0", Field::kNone, 0, "\n"},
};

}  // namespace

void render_conference_table(ReportSink* sink, TableForm form,
                             const AreaTable& table,
                             const ConferenceTotals& totals, char separator) {
  const LineValues none{};
  draw_line(sink, form, kHeader, none);
  draw_line(sink, form, kRule, none);
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    if (!area_is_titled(entry)) continue;
    draw_line(sink, form, kRow,
              values_of(static_cast<int>(i + 1), entry.title, entry.files,
                        entry.bytes, entry.downloads, separator));
  }
  draw_line(sink, form, kRule, none);
  char label[kFooterLabelWidth + 1];
  std::snprintf(label, sizeof label, "%s%s", kProgramVersion, kFooterMaker);
  draw_line(sink, form, kFooter,
            values_of(0, label, totals.files, totals.bytes, totals.downloads,
                      separator));
  // The plain table ends with one blank after its last line, as the
  // board's display files always have; the ANSI one ends with its reset,
  // and the UTF-8 one, read by tools of today, with its last line.
  if (form == TableForm::kPlain) sink_put(sink, ' ');
}
