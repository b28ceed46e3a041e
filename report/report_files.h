#ifndef FYLOX_REPORT_REPORT_FILES_H_
#define FYLOX_REPORT_REPORT_FILES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "report/file_sets.h"
#include "report/report_writer.h"
#include "stats/area_table.h"

/// The two display files the board shows its callers for a conference n, in
/// the current directory (or the one ReportRules names): DIR<n>, a table
/// drawn with code page 437 line characters, and DIR<n>G, the same table
/// coloured with ANSI escape sequences. One row per titled area, numbered by
/// its slot, then the conference totals. Both are DOS text (CR LF line ends).
/// With them, in one set, the conference's files the options ask for
/// (report/file_sets.h); and the board's own set, streamed as the conferences
/// are listed.

/// Every file of every set a run of the whole board writes, by the file
/// its name leads to before any is written: two names of one file, in two
/// sets (DIR1 a hard link of DIR2G), are both refused, as a rewrite in
/// place through either would write the other's content. Only names that
/// lead to a file are held; a set is a conference's number, or
/// kBoardSetNumber for the board's own.
struct RunFileIdentities {
  struct Entry {
    FileIdentity identity;
    int32_t set;
    char name[kReportNameSize];
  };
  static constexpr size_t kMost = (32768 + 1) * kMostSetFiles;
  std::array<Entry, kMost> entries;  // by identity, once sorted
  size_t count;
};
constexpr int32_t kBoardSetNumber = 1 << 16;

void run_files_reset(RunFileIdentities* files);
/// Adds the files of conference `number`'s set `kinds`, or of the board's
/// set when `number` is kBoardSetNumber, in `directory` (as
/// ReportRules::directory); then, once all are in, sorts.
void run_files_add_set(RunFileIdentities* files, int32_t number,
                       const SetKinds& kinds, const char* directory);
void run_files_sort(RunFileIdentities* files);

/// What the reports are written by: the separator of grouped numbers, the
/// run's input files, which a report may never replace (nor may DIR<n>G be
/// the file DIR<n> is, by a link of either to the other), for the whole
/// board every file of the run, none of which may be another's, and
/// whether a file that already holds what would be written is left as it
/// is; and the directory the files are in.
struct ReportRules {
  char separator;
  FileIdentity inputs[kInputFileCount];
  size_t input_count;
  // Standard output and standard error where they are regular files, and
  // the log file, which the run writes as it goes: no report may be one of
  // them (`own_streams` refusals are the console's words for each).
  static constexpr size_t kMostOwnStreams = 3;
  KeptFile own_streams[kMostOwnStreams];
  size_t own_stream_count;
  const RunFileIdentities* run_files;  // null for one conference
  bool keep_unchanged;
  // Where the files are written: null (or empty) for the current
  // directory, where the program writes them; tests give one of their own.
  // Only the system is given the directory's path: every line still names
  // a file by its own name (DIR1), as the run's messages always have.
  const char* directory;
};

/// Notes standard output and standard error in `rules` where they are
/// regular files, and the log file, so that no report replaces the run's
/// own output.
void keep_own_streams(ReportRules* rules);

/// A set of files made ready ahead of taking their place: each opened,
/// built, and written to its new file (one rewritten in place keeps its
/// content until then), in the set's order. `opened` tells how many
/// opened: the first that did not ends the preparing, as it ends writing
/// them. `placed` tells how many then took their place: the first that did
/// not ends it. No file of a set may be the file an earlier one is (by a
/// link of either to the other), nor one of the run's inputs.
struct FileSet {
  int count;
  FileKind kinds[kMostSetFiles];
  char names[kMostSetFiles][kReportNameSize];
  int opened;
  int placed;
  std::array<ReportWriter, kMostSetFiles> writers;
  char same_file_refusal[kMostSetFiles][48];  // why a later one may not be it
  char other_set_refusal[kMostSetFiles][48];  // why it may not be another's
  // The files its files may not be, as long as the set lasts: a file that
  // may be left alone is opened for its content only once that differs.
  KeptFile
      kept[kInputFileCount + ReportRules::kMostOwnStreams + 2 * kMostSetFiles];
  size_t kept_count;
  // The files its own kept ones are (the old file one of its files
  // replaces, another set's file one of them is), held from the open until
  // the set is put in place or abandoned. A file compared with its content
  // is opened anew where that differs, maybe after the file before it let
  // its old file go (left alone, or put in place): by then the system may
  // have given that file's number to the next file made, another run's
  // new report under this set's next name among them.
  FileHold holds[kMostSetFiles];
  int hold_count;
};

/// What became of a set's files once put in place, in the set's order: each
/// written, or left as it was because it held what would be written
/// (ReportRules::keep_unchanged), up to the first that failed, which ends
/// the set; the files after it are not written either. Report/ words
/// nothing itself: the listing shows each file's line from this.
/// Room for the words of a failure's reason line.
constexpr size_t kFailureReasonSize = 256;

enum class FileFate { kWritten, kUnchanged, kNotOpened, kNotWritten };
struct SetResult {
  struct File {
    char name[kReportNameSize];
    FileFate fate;
    // Written, but not in the one step a new file is, and why: a reader
    // may have seen it half written, which its sysop should know.
    bool in_place;
    ReplacementReason in_place_reason;
  };
  int count;  // files with a fate: those written, and the one that failed
  File files[kMostSetFiles];
  int not_written;  // the one that failed and those after it; 0 for none
  int unchanged;    // of those written, left as they were
  // The words of the failed one's reason line (its refusal, or the
  // system's for its error, and what a rewrite in place left behind).
  char failure_reason[kFailureReasonSize];
};

/// A conference's set: DIR<n>, DIR<n>G, then the files the options add.
struct PreparedReports {
  int16_t conference_number;
  FileSet files;
};

/// How many conferences' reports the board-wide run has on their way at
/// once.
constexpr size_t kBoardWindow = 64;

/// Writing a conference's reports in three steps, so that the board-wide
/// run can build each conference's reports while other threads have the
/// disk take those built before, many at once, which it does several times
/// faster than one after the other. Preparing and putting in place show
/// nothing, and the second may run on any thread; the result says what
/// became of each file (SetResult), for the listing to show.
void prepare_reports(const ConferenceView& view, const SetKinds& set,
                     const ReportRules& rules, PreparedReports* prepared);
void put_reports_in_place(PreparedReports* prepared);
SetResult reports_result(const PreparedReports& prepared);

/// The name of a conference's report: DIR<n> (`which` 0) or DIR<n>G (1).
void report_file_name(int16_t conference_number, int which, char* out,
                      size_t size);

/// The board's set (DIRALL, DIRALLG, ..., DIRALL.json as the options ask),
/// streamed: opened before the first conference is listed, each listed
/// conference's row added as it is listed, ended, put in place and shown
/// after the last. A board whose listing ended early abandons it, its old
/// files kept: its totals would be a part of the board's.
struct BoardSet {
  FileSet files;
  ConferenceTotals totals;
  int conferences;
};
void open_board_files(const SetKinds& set, const ReportRules& rules,
                      BoardSet* board);
void add_board_row(const ConferenceView& view, BoardSet* board);
/// Ends each file and hands over its last part; then they may be put in
/// place.
void end_board_files(BoardSet* board);
void put_board_files_in_place(BoardSet* board);
/// What became of each of the board's files, as reports_result says it.
SetResult board_files_result(const BoardSet& board);
void abandon_board_files(BoardSet* board);

/// The conference's DIR<n> and DIR<n>G tables.
void write_conference_table(ReportWriter* writer, const ConferenceView& view);

/// Preparing in two steps, for a run that opens the new files while it
/// counts what goes into them: opening shows nothing and may run on any
/// thread; a report opened and never filled is abandoned, its old file
/// kept as it was.
void open_reports(int16_t conference_number, const SetKinds& set,
                  const ReportRules& rules, PreparedReports* prepared);
void fill_reports(const ConferenceView& view, PreparedReports* prepared);
void abandon_reports(PreparedReports* prepared);

/// What opening a conference's two reports would do, found by the rules
/// open_reports follows without creating or changing anything (see
/// replacement_plan), for a check that runs before a job. Each file is
/// planned even where one before would be refused, which a run would stop
/// at. plan_conference_set plans the conference's whole set and
/// plan_board_set the board's.
struct PlannedReports {
  int count;
  char names[kMostSetFiles][kReportNameSize];
  std::array<ReplacementPlan, kMostSetFiles> plans;  // DIR<n>, DIR<n>G, ...
  char same_file_refusal[kMostSetFiles][48];
  char other_set_refusal[kMostSetFiles][48];
};
void plan_conference_set(int16_t conference_number, const SetKinds& set,
                         const ReportRules& rules, PlannedReports* planned);
void plan_board_set(const SetKinds& set, const ReportRules& rules,
                    PlannedReports* planned);

/// The old files a measured set is compared with, for a run that leaves a
/// file already up to date alone: the set as planned, in `directory` (as
/// ReportRules::directory); `unchanged` is the answer.
struct OldFiles {
  const PlannedReports* planned;
  const char* directory;
  bool unchanged[kMostSetFiles];
};

/// How many bytes each file of conference `view`'s set `kinds` holds, as
/// fill_reports would write it with `separator`, built in `room` one after
/// the other; no file is written or touched. With `old`, also whether each
/// file, as built, is byte for byte what the old file its plan replaces
/// holds, read only.
void measure_conference_set(const ConferenceView& view, const SetKinds& kinds,
                            char separator, ReportWriter* room,
                            int64_t (&sizes)[kMostSetFiles],
                            OldFiles* old = nullptr);

/// The board's own files of a plan, measured as a run streams them: each
/// kind drawn by a writer of its own into a small part whose bytes are
/// counted and let go; only the writers' state is used, not their buffers.
/// Where the rules keep files already up to date, each part is also held
/// against the old file under the name, read only, as the run compares it.
struct BoardMeasure {
  struct Measured {
    int64_t size;
    bool same;  // so far the old file's bytes, one opened
    File old;
  };
  SetKinds kinds;
  ConferenceTotals totals;
  int conferences;
  Measured files[kMostSetFiles];
  std::array<ReportWriter, kMostSetFiles> writers;
  char parts[kMostSetFiles][1024];
};
void measure_board_begin(const SetKinds& set, const ReportRules& rules,
                         BoardMeasure* measure);
void measure_board_row(const ConferenceView& view, BoardMeasure* measure);
/// Each file's size, and whether the old file `planned` replaces already
/// holds it whole, in the set's order; the old files are let go.
void measure_board_end(BoardMeasure* measure, const PlannedReports& planned,
                       int64_t (&sizes)[kMostSetFiles],
                       bool (&unchanged)[kMostSetFiles]);

/// Removes the temporary files that report replacements ended by force left
/// in `directory` (as ReportRules::directory) more than a day ago (see
/// replacement_remove_stale).
void remove_stale_reports(const char* directory);

#endif  // FYLOX_REPORT_REPORT_FILES_H_
