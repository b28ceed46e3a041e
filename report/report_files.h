#ifndef FYLOX_REPORT_REPORT_FILES_H_
#define FYLOX_REPORT_REPORT_FILES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "report/conference_table.h"
#include "stats/area_table.h"

struct CountedFailure;  // console/messages.h

/// The two display files the board shows its callers for a conference n, in
/// the current directory: DIR<n>, a table drawn with code page 437 line
/// characters, and DIR<n>G, the same table coloured with ANSI escape
/// sequences. One row per titled area, numbered by its slot, then the
/// conference totals. Both are DOS text (CR LF line ends).

/// What the reports are written by: the separator of grouped numbers, and
/// the run's input files, which a report may never replace (nor may
/// DIR<n>G be the file DIR<n> is, by a link of either to the other).
struct ReportRules {
  char separator;
  FileIdentity inputs[kInputFileCount];
  size_t input_count;
};

/// Room for a whole report, the largest a table can make.
constexpr size_t kReportBufferSize = kTableBufferSize;
constexpr size_t kReportNameSize = 16;

/// A report being written, built whole in a buffer and handed to the file
/// in one write, once its size is known and its room claimed. `ansi` tells
/// which of the two reports it is.
struct ReportWriter {
  FileReplacement file;
  bool ansi;
  char separator;
  std::array<char, kReportBufferSize> buffer;
};

/// A conference's two reports made ready ahead of taking their place: each
/// opened, built, and written to its new file (one rewritten in place keeps
/// its content until then). `opened` tells how many of the two opened: the
/// first that did not ends the preparing, as it ends writing them.
/// `placed` tells how many then took their place: the first that did not
/// ends it.
struct PreparedReports {
  int16_t conference_number;
  int opened;
  int placed;
  std::array<ReportWriter, 2> writers;  // DIR<n>, DIR<n>G
  char same_file_refusal[48];           // why DIR<n>G may not be DIR<n>'s file
};

/// How many conferences' reports the board-wide run has on their way at
/// once.
constexpr size_t kBoardWindow = 64;

/// The three steps of write_reports, apart, so that the board-wide run can
/// build each conference's reports while other threads have the disk take
/// those built before, many at once, which it does several times faster
/// than one after the other. Preparing and putting in place show nothing,
/// and the second may run on any thread; showing shows each report's line,
/// or its failure, exactly as write_reports does, and returns how many of
/// the two were not written: 0, 1 (DIR<n>G) or 2 (DIR<n>, which stops
/// DIR<n>G). The one that failed, and the words of its reason line, go to
/// `failure` when one is given.
void prepare_reports(int16_t conference_number, const AreaTable& table,
                     const ConferenceTotals& totals, const ReportRules& rules,
                     PreparedReports* prepared);
void put_reports_in_place(PreparedReports* prepared);
int show_reports(const PreparedReports& prepared,
                 CountedFailure* failure = nullptr);

/// The name of a conference's report: DIR<n> (`which` 0) or DIR<n>G (1).
void report_file_name(int16_t conference_number, int which, char* out,
                      size_t size);

/// Preparing in two steps, for a run that opens the new files while it
/// counts what goes into them: opening shows nothing and may run on any
/// thread; a report opened and never filled is abandoned, its old file
/// kept as it was.
void open_reports(int16_t conference_number, const ReportRules& rules,
                  PreparedReports* prepared);
void fill_reports(const AreaTable& table, const ConferenceTotals& totals,
                  PreparedReports* prepared);
void abandon_reports(PreparedReports* prepared);

/// What opening a conference's two reports would do, found by the rules
/// open_reports follows without creating or changing anything (see
/// replacement_plan), for a check that runs before a job. DIR<n>G is
/// planned even where DIR<n> would be refused, which a run would stop at.
struct PlannedReports {
  std::array<ReplacementPlan, 2> plans;  // DIR<n>, DIR<n>G
  char same_file_refusal[48];
};
void plan_reports(int16_t conference_number, const ReportRules& rules,
                  PlannedReports* planned);

/// Writes DIR<n> and then DIR<n>G for `table` and its `totals`, each
/// replacing any earlier file of its name only once it is complete, and
/// reports each on the console. A file that may not be written or fails to
/// be written is reported, with the reason where one is known, and gives 1;
/// a DIR<n> already written then stays. 0 when both were written.
int write_reports(int16_t conference_number, const AreaTable& table,
                  const ConferenceTotals& totals, const ReportRules& rules);

/// Removes the temporary files that report replacements ended by force left
/// in the current directory more than a day ago (see
/// replacement_remove_stale).
void remove_stale_reports();

#endif  // FYLOX_REPORT_REPORT_FILES_H_
