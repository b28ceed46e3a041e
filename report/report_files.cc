#include "report/report_files.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "app/console.h"
#include "app/messages.h"
#include "platform/file_replacement.h"
#include "report/grouped_number.h"
#include "stats/area_table.h"

namespace {

constexpr size_t kNameSize = 16;
constexpr int kRuleLength = 74;

// The footer's label is as wide as the rows up to their second column line.
constexpr char kFooterLabel[] = "Fylox v1.1 - Quillworks                   ";
static_assert(sizeof kFooterLabel - 1 == 42, "the label spans 42 columns");

// A report being written: DOS text, each LF written as CR LF, collected in a
// buffer and handed to the file a buffer at a time.
struct ReportWriter {
  FileReplacement file;
  size_t used;
  std::array<char, 4096> buffer;
};

ReportWriter g_writer;

void flush(ReportWriter* writer) {
  replacement_write(&writer->file, writer->buffer.data(), writer->used);
  writer->used = 0;
}

void put_byte(ReportWriter* writer, char c) {
  if (writer->used == writer->buffer.size()) flush(writer);
  writer->buffer[writer->used++] = c;
}

void put_text(ReportWriter* writer, const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '\n') put_byte(writer, '\r');
    put_byte(writer, *text);
  }
}

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void put_format(ReportWriter* writer, const char* format, ...) {
  // The widest piece is a row's first: escapes, a number and a 35-character
  // title.
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  put_text(writer, text);
}

void put_rule(ReportWriter* writer) {
  for (int i = 0; i < kRuleLength; ++i) put_byte(writer, '\xC4');  // ─
  put_text(writer, "\n");
}

// The numbers of one row or of the footer, rendered.
struct Numbers {
  char files[kGroupedCapacity];
  char bytes[kGroupedCapacity];
  char downloads[kGroupedCapacity];
};

Numbers render(int64_t files, int64_t bytes, int64_t downloads) {
  Numbers numbers;
  format_grouped(numbers.files, kGroupedCapacity, files);
  format_grouped(numbers.bytes, kGroupedCapacity, bytes);
  format_grouped(numbers.downloads, kGroupedCapacity, downloads);
  return numbers;
}

// Box-drawing characters of code page 437.
#define VBAR "\xB3"   // │
#define DVBAR "\xBA"  // ║

void write_plain(ReportWriter* writer) {
  put_text(writer, "  # " DVBAR "                Title                " DVBAR
                   "  Files " DVBAR "        Bytes " DVBAR "    DLs\n");
  put_rule(writer);
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const AreaEntry& entry = g_area_table.entries[i];
    if (!area_is_titled(entry)) continue;
    const Numbers n = render(entry.files, entry.bytes, entry.downloads);
    put_format(writer, "%3d " VBAR " %-35s " VBAR, static_cast<int>(i + 1),
               entry.title);
    put_format(writer, "%7s " VBAR, n.files);
    put_format(writer, "%13s " VBAR, n.bytes);
    put_format(writer, "%7s\n", n.downloads);
  }
  put_rule(writer);
  const Numbers n = render(g_totals.files, g_totals.bytes, g_totals.downloads);
  put_text(writer, kFooterLabel);
  put_format(writer, DVBAR "%7s ", n.files);
  put_format(writer, DVBAR "%13s ", n.bytes);
  put_format(writer, DVBAR "%7s\n ", n.downloads);
}

void write_ansi(ReportWriter* writer) {
  put_text(writer,
           "  \x1b[0;32m# \x1b[1;30m" DVBAR
           "                \x1b[0;36mTitle"
           "                \x1b[1;30m" DVBAR
           "  \x1b[0;31mFiles \x1b[1;30m" DVBAR
           "        \x1b[0;35mBytes \x1b[1;30m" DVBAR "    \x1b[1;34mDLs\n");
  put_text(writer, "\x1b[1;30m");
  put_rule(writer);
  for (size_t i = 0; i < g_area_table.count; ++i) {
    const AreaEntry& entry = g_area_table.entries[i];
    if (!area_is_titled(entry)) continue;
    const Numbers n = render(entry.files, entry.bytes, entry.downloads);
    put_format(writer,
               "\x1b[1;32m%3d \x1b[0m" VBAR " \x1b[1;36m%-35s \x1b[0m" VBAR,
               static_cast<int>(i + 1), entry.title);
    put_format(writer, "\x1b[1;31m%7s \x1b[0m" VBAR, n.files);
    put_format(writer, "\x1b[1;35m%13s \x1b[0m" VBAR, n.bytes);
    put_format(writer, "\x1b[1;34m%7s\n", n.downloads);
  }
  put_text(writer, "\x1b[1;30m");
  put_rule(writer);
  const Numbers n = render(g_totals.files, g_totals.bytes, g_totals.downloads);
  put_text(writer, "\x1b[1;31m");
  put_text(writer, kFooterLabel);
  put_format(writer, "\x1b[1;30m" DVBAR "\x1b[0;31m%7s ", n.files);
  put_format(writer, "\x1b[1;30m" DVBAR "\x1b[0;35m%13s ", n.bytes);
  put_format(writer, "\x1b[1;30m" DVBAR "\x1b[0;34m%7s\x1b[0m\n", n.downloads);
}

// Writes one report under `name`; false once it was reported as failed.
bool write_report(const char* name, void (*write_table)(ReportWriter*)) {
  ReportWriter* writer = &g_writer;
  writer->used = 0;
  if (!replacement_open(&writer->file, name)) {
    report_open_error(name);
    return false;
  }
  write_table(writer);
  flush(writer);
  if (!replacement_commit(&writer->file)) {
    if (writer->file.refused) {
      report_open_error(name);
    } else {
      report_write_error(name);
    }
    return false;
  }
  console_set_foreground(kCyan);
  console_print("\xFE File written successfully - %s\n\r", name);  // ■
  return true;
}

}  // namespace

int write_reports(int16_t conference_number) {
  char name[kNameSize];
  std::snprintf(name, sizeof name, "DIR%d", conference_number);
  if (!write_report(name, write_plain)) return 1;
  std::snprintf(name, sizeof name, "DIR%dG", conference_number);
  if (!write_report(name, write_ansi)) return 1;
  return 0;
}
