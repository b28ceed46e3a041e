#ifndef FYLOX_REPORT_FILE_SETS_H_
#define FYLOX_REPORT_FILE_SETS_H_

#include <cstddef>
#include <cstdint>

#include "report/report_writer.h"

/// Which files a run writes, and how they group. Each listed conference's
/// files form a set (DIR<n>, DIR<n>G and those the options ask for), and
/// the board's files another (DIRALL, DIRALLG, ..., written after the last
/// conference). A set is written in the order of kFileKinds, and its first
/// file that fails ends it: the files after it keep their old content.

/// The options that ask for files beyond the reports.
struct Outputs {
  bool summary;  // the board's table, DIRALL and DIRALLG (--all only)
  bool json;     // DIR<n>.json for one conference, DIRALL.json for --all
  bool utf8;
  bool html;
  bool keep_unchanged;
};

/// The most files one set holds.
constexpr int kMostSetFiles = 5;

/// What writes a file of one kind. A conference's file is built whole by
/// `conference`; the board's is streamed: `begin` once, `row` for each
/// listed conference in number order, `end` with the board's totals and
/// the number of conferences it lists.
struct FileRenderer {
  void (*conference)(ReportWriter* writer, const ConferenceView& view);
  void (*begin)(ReportWriter* writer);
  void (*row)(ReportWriter* writer, const ConferenceView& view);
  void (*end)(ReportWriter* writer, const ConferenceTotals& totals,
              int conferences);
};

/// A kind of file: its name's end after DIR<n> or DIRALL, the sets that
/// hold it under the options given, and its renderer.
struct FileKindRow {
  FileKind kind;
  const char* suffix;
  bool (*in_conference_set)(const Outputs& outputs, bool whole_board);
  bool (*in_board_set)(const Outputs& outputs);
  FileRenderer render;
};

/// The files of one set, in the order they are written.
struct SetKinds {
  int count;
  FileKind kinds[kMostSetFiles];
};

/// A conference's set (`whole_board`: as --all lists it), and the board's.
SetKinds conference_set(const Outputs& outputs, bool whole_board);
SetKinds board_set(const Outputs& outputs);

const FileKindRow& file_kind_row(FileKind kind);

/// The name of conference `number`'s file of `kind` ("DIR3G", "DIR3.json").
void conference_file_name(int16_t number, FileKind kind, char* out,
                          size_t size);
/// The name of the board's file of `kind` ("DIRALL", "DIRALL.json").
void board_file_name(FileKind kind, char* out, size_t size);

/// Whether `name` (`length` bytes) is one a run writes: DIR<n> or DIRALL
/// and the end of a kind, for the cleanup of temporary files.
bool is_output_name(const char* name, size_t length);

#endif  // FYLOX_REPORT_FILE_SETS_H_
