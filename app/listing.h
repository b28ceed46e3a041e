#ifndef FYLOX_APP_LISTING_H_
#define FYLOX_APP_LISTING_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/board_count.h"
#include "console/messages.h"
#include "input/area_findings.h"
#include "input/area_titles.h"
#include "input/conference.h"
#include "input/filebase_scan.h"
#include "input/input_files.h"
#include "input/input_findings.h"
#include "input/record_layout.h"
#include "platform/parallel.h"
#include "report/report_files.h"
#include "report/report_writer.h"
#include "stats/area_table.h"
#include "stats/code_tallies.h"

/// The listing: the reports of a selection of conferences, one or the
/// whole board, from one pass over the inputs. `fylox N` is the selection
/// of conference N, `fylox --all` that of every conference with two or more
/// areas; both go the same way, and differ only in which lines they show.
///
/// The inputs are opened, a filebase of no whole record is refused, and
/// what spoils every report without stopping it (InputWarnings) is said.
/// Then the selection's conference records are read: one conference is
/// named at once and refused if it has no record or too few areas; the
/// whole board says how many of its conferences are listed. An open-file
/// limit too low for one conference's files beside the board's is refused
/// there, before any report is touched. Then each pass: the codes of as
/// many conferences as the tallies hold, one scan of the filebase while
/// the pass's first reports are opened on another thread, and each
/// conference of the pass in order, its reports filled here and put in
/// place by other threads while the next is filled, its lines shown once
/// they are in place. One conference counts through
/// its own area table, complete before the scan, as its codes always fit
/// one. A report that cannot be written is reported and the listing goes
/// on; an input that fails ends it where a run of that conference alone
/// would show it, after the conferences before.
///
/// Beside its reports, each conference's set holds the files the options
/// add, written after them in the set's order. The board's own set
/// (DIRALL, DIRALLG, DIRALL.txt, DIRALL.html, DIRALL.json, as the options
/// ask) is opened before the first conference, takes each listed
/// conference's row as it is listed, and is put in place after the last,
/// under a line of the board's totals; a listing that an input ended, or
/// one whose records changed meanwhile, abandons it.
///
/// A plan (the check) goes the same way up to the files: where a listing
/// opens, fills and puts a set in place, a plan asks what each file's
/// replacement would do and builds the files for their sizes only, and
/// tells its planner what it meets instead of showing a run's lines.

/// What a listing does with each listed conference's files: writes them
/// (`fylox N`, `fylox --all`), or plans them and touches none (the check),
/// going otherwise the same way: the same inputs read in the same order,
/// the same refusals, the same passes and scans.
enum class ListingAction { kWrite, kPlan };

struct ListingPlanner;

/// Which conferences are listed, what is done with their files, and where
/// they go.
struct Selection {
  bool whole_board;    // every conference of two or more areas
  int16_t conference;  // otherwise this one
  Outputs outputs{};   // the files asked for beyond the reports
  ListingAction action = ListingAction::kWrite;
  const ListingPlanner* planner = nullptr;  // kPlan: what it is told
  // The directory the files are written in (ReportRules::directory): null
  // for the current one, as the program writes them. Tests give their own
  // rather than change the process's current directory.
  const char* directory = nullptr;
};

/// How far the listing's tables go. The program passes kListingLimits;
/// tests pass smaller ones to drive passes and shares on small boards.
struct ListingLimits {
  ScanSharing sharing;
  size_t most_codes;  // the tallies of one pass
};
constexpr ListingLimits kListingLimits = {kScanSharing, kCodeTallyLimit};

/// The inputs and one conference as read, titled and counted: what the
/// stages read and write, for a conference listed alone or the one the
/// board-wide listing is at. Zero-filled is fresh.
struct Run {
  RunFiles files;
  int64_t record_count;  // whole filebase records measured before the scan
  ConferenceRecord conference;
  AreaTable areas;
  ConferenceTotals totals;
  FilebaseScan scan;
  int64_t records_read;  // by the last scan
};

/// A listed conference's set as a run would write it, planned and not
/// written: what the replacement would do with each file, and how many
/// bytes each would hold, built as the run builds it from the counts made.
struct PlannedSet {
  PlannedReports plans;
  int64_t sizes[kMostSetFiles];
  // With --keep-unchanged, each file whose old file already holds it.
  bool unchanged[kMostSetFiles];
};

/// A conference whose lines wait until its reports, put in place by other
/// threads together with those of the conferences around it, have reached
/// the disk.
struct PendingConference {
  enum Kind { kListed, kNotListed, kChanged };
  int16_t number;
  Kind kind;
  size_t piece;  // listed: its reports' piece of the queue
  ConferenceTotals totals;
  char name[kConferenceRecordSize + 1];
};

/// Everything a listing, or the check, keeps: too large for a stack, so it
/// lives in static storage, of which a listing touches what it uses. One
/// storage serves every mode, as one mode runs at a time.
struct ListingStorage {
  Run run;
  CodeTallies tallies;
  std::array<PreparedReports, kBoardWindow> prepared;
  std::array<PendingConference, 4 * kBoardWindow> pending;
  WorkQueue commits;
  // The first listed conferences of a pass, whose reports are opened while
  // it scans, into the first slots.
  WorkQueue openers;
  const ReportRules* rules;
  std::array<int16_t, kBoardWindow> early;
  size_t early_count;
  // How many conferences' reports are on their way at once, at most
  // kBoardWindow: each holds files open, within the process's limit.
  size_t window;
  // The files of each listed conference's set, and the board's set,
  // streamed while the conferences are listed.
  SetKinds set;
  BoardSet board;
  bool board_short;  // a conference's counts were not all made
  // What the board-wide listing wrote and what not, for its closing line.
  BoardCount count;
  // The whole board: how many conferences the survey found listed, and
  // how many files its own set holds.
  int listed;
  int board_file_count;
  // Every file of the board's run, found before any is written.
  RunFileIdentities run_files;
  // The areas file, read once for the whole board.
  AreaTitleTable titles;
  bool titles_read;
  // A plan: room to build each file in for its size, as a run builds it,
  // the set planned last, and the board's own files as they would stream.
  ReportWriter room;
  PlannedSet planned;
  BoardMeasure board_measure;
  // The board's check: the codes of listed conferences that no areas-file
  // line titles, apart from `tallies`, which the listing counts the
  // filebase in meanwhile; and its notes about areas-file lines, each kept
  // once with the conferences it concerns.
  CodeTallies untitled;
  AreaLineNotes line_notes;
  // A plan ended because its planner wanted no more.
  bool plan_stopped;
};

/// What the survey found of a selection's records, before anything is
/// counted and with nothing shown: for one conference, whether it can be
/// listed, its areas read and, where listed, titled; for the board, how
/// many of its conferences are listed and how many codes they hold. The
/// listing shows it with a run's lines; the check with its own.
struct Survey {
  // kStopped: a plan whose planner wanted no more.
  enum Outcome {
    kListed,
    kReadFailed,
    kNoRecord,
    kTooFewAreas,
    kTitlesFailed,
    kStopped
  };
  Outcome outcome;
  ConferenceRead read;  // the last record read, or the one that failed
  int areas_error;      // kTitlesFailed: the areas file's error
  int64_t records;      // the board: the conference data file's records
  int listed;           // conferences listed
  int count;            // conferences surveyed (one: its number + 1)
  size_t codes;         // the listed conferences' codes
};

/// What a listing that plans (ListingAction::kPlan) meets, handed on as it
/// meets it in place of a run's lines: the planner words it. An input that
/// fails to open, read or close is shown on the console as in a run all the
/// same. Every function is called with `context`; none may be null but
/// `record_read` and `board_planned` where one conference is planned.
struct ListingPlanner {
  void* context;
  // The inputs could not be opened; the failure is shown. Nothing follows.
  void (*not_opened)(void* context, const RunFiles& files);
  // The inputs are open and nothing is read yet.
  void (*opened)(void* context, const RunFiles& files);
  // The filebase holds no whole record, which a run refuses before it
  // reads anything else: the listing ends.
  void (*filebase_empty)(void* context, const RunFiles& files);
  // What spoils every report but does not stop them, where a run shows its
  // "! " lines (none found is told too).
  void (*input_warnings)(void* context, const InputWarnings& warnings);
  // The whole board: each conference record as the survey reads it, in
  // order, its areas read and nothing counted. 0 to go on, or the error
  // of a read of the areas file that failed, which ends the survey as
  // Survey::kTitlesFailed.
  int (*record_read)(void* context, Run* run, int16_t number);
  // The survey's facts, before anything is counted; any outcome but
  // Survey::kListed ends the listing, as it ends a run.
  void (*surveyed)(void* context, Run* run, const Survey& found);
  // Each listed conference as the listing reaches it, after its pass's
  // scan, its record in `run` titled and counted, with its set as planned
  // and measured.
  void (*reached)(void* context, Run* run, int16_t number,
                  const PlannedSet* set);
  // The whole board's own set, planned and measured after its last
  // conference.
  void (*board_planned)(void* context, const PlannedSet& set);
  // The listing's end, with the inputs still open: `failed` when an input
  // failure or a refusal ended it.
  void (*ended)(void* context, Run* run, bool failed);
  // Whether the planner wants nothing more (the check's reader has gone):
  // asked before each record, scan and conference, the listing then ends
  // where it is, fails, and tells the planner nothing more, not even its
  // end. Null: it always wants the rest.
  bool (*wants_no_more)(void* context);
};

/// Surveys `selection` into `run`: the refusals in the order a run meets
/// them. A plan's planner is told each of the whole board's records as it
/// is read (ListingPlanner::record_read). The whole board also notes each
/// listed conference's set of
/// `set` in `run_files`, where given (not sorted, nor the board's own), as
/// the files are in the selection's directory.
Survey survey(Run* run, const Selection& selection, const SetKinds& set,
              RunFileIdentities* run_files);

/// Titles `areas` from the areas file of `files`, read whole into `titles`
/// the first time (`*read` false, then true), so that every conference of a
/// run is titled from one reading; a file of more codes than the table
/// holds is read again for each conference instead. The error number of a
/// read that failed, or 0.
int title_from_table(RunFiles* files, AreaTitleTable* titles, bool* read,
                     AreaTable* areas);

/// The rules a run writes its files by, the check plans them by: the
/// inputs' separator; the inputs themselves and the program's own streams,
/// which no file may be; the run's other files (`run_files`, the whole
/// board's, or null); whether a file of the same content is kept.
ReportRules run_report_rules(const RunFiles& files, const Outputs& outputs,
                             const RunFileIdentities* run_files);

/// Lists `selection` with the inputs beside `program_path` (or the
/// configuration already in `storage->run.files`). 0 when every listed
/// conference's reports were written; 1 when any was not, the selection
/// lists none, or an input failed (which ends the listing). A plan
/// (ListingAction::kPlan) tells `selection.planner` what it meets, writes
/// nothing and shows none of a run's lines but the inputs' failures: 1
/// when a refusal or an input failure ended it, or its planner wanted no
/// more, else 0.
int list_conferences(ListingStorage* storage, const char* program_path,
                     const Selection& selection,
                     const ListingLimits& limits = kListingLimits);

/// What a run's files need of the process's open-file limit, which the
/// run meets and the check sees: `limit`, the limit (as
/// raise_open_file_limit raises it, to the hard one); `free`, how many
/// descriptors are free below it once the inputs are open, counted no further
/// than a whole window of sets needs; `needed`, how many the run needs free
/// then, its window at one conference; `needed_limit`, the least limit that
/// leaves them free.
struct OpenFileRoom {
  long limit;
  long free;
  long needed;
  long needed_limit;
};

/// The room under the open-file limit `limit` for a run's files, a
/// conference's set of `set_files` and the board's of `board_files`, with
/// the process's descriptors as they are now (the inputs open, and the log
/// where `log_open`).
OpenFileRoom open_file_room(long limit, int set_files, int board_files,
                            bool log_open);

/// Whether the run's files would run out of descriptors.
inline bool open_files_short(const OpenFileRoom& room) {
  return room.needed_limit > room.limit;
}

/// How many conferences' sets of `set_files` files may be on their way at
/// once when `free_descriptors` are free, beside the board's set of
/// `board_files`: at most kBoardWindow, and at most as many files as
/// kBoardWindow conferences' two reports; at least one.
size_t listing_window(long free_descriptors, int set_files = 2,
                      int board_files = 0);

#endif  // FYLOX_APP_LISTING_H_
