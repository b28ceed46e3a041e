#include "report/report_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "console/messages.h"
#include "platform/file_replacement.h"
#include "platform/log_file.h"
#include "report/conference_table.h"
#include "report/report_sink.h"
#include "stats/area_table.h"

namespace {

// The words of the reason line under a file's failure: the refusal's, or
// the system's for its error. Every failure the system reports has one; the
// input/output error stands in should a system ever report none. The line
// and the board's closing count both take them from here.
// A rewrite in place that failed says what it left where that is not the
// old file: a file neither old nor new, or a new one maybe not on the disk.
void failure_reason_text(const char* name, const ReplacementResult& result,
                         char* out, size_t size) {
  char reason[kFailureReasonSize];
  if (result.refusal != nullptr) {
    std::snprintf(reason, sizeof reason, "%s", result.refusal);
  } else {
    file_error_reason(result.error != 0 ? result.error : kFileInputOutputError,
                      reason, sizeof reason);
  }
  if (result.damaged) {
    damaged_report_reason_text(name, reason, out, size);
  } else if (result.unflushed) {
    unflushed_report_reason_text(reason, out, size);
  } else {
    std::snprintf(out, size, "%s", reason);
  }
}

// A report rewritten in place keeps its old content while it overwrites
// it, to put it back should a write fail: the largest report fits.
static_assert(kReportBufferSize <= kInPlaceKeptBytes,
              "a report's old content is kept whole while it is rewritten");

}  // namespace

void write_conference_table(ReportWriter* writer, const ConferenceView& view) {
  render_conference_table(&writer->sink, table_form(*writer), *view.areas,
                          view.totals, writer->separator);
}

void report_file_name(int16_t conference_number, int which, char* out,
                      size_t size) {
  conference_file_name(conference_number,
                       which == 0 ? FileKind::kPlain : FileKind::kAnsi, out,
                       size);
}

namespace {

// The files a set's file may not be: the inputs, and the files of the set
// before it, which a link between them would have written twice (and, in
// place, locked against itself).
struct KeptFiles {
  static constexpr size_t kMostInputs =
      sizeof(ReportRules::inputs) / sizeof(ReportRules::inputs[0]);
  KeptFile
      files[kMostInputs + ReportRules::kMostOwnStreams + 2 * kMostSetFiles];
  size_t count;
};

bool identity_before(const FileIdentity& a, const FileIdentity& b) {
  return a.device != b.device ? a.device < b.device : a.number < b.number;
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.number == b.number;
}

// Whether `directory` (ReportRules::directory) is the current one.
bool is_current(const char* directory) {
  return directory == nullptr || directory[0] == '\0';
}

// The path the system is given for the file `name` in `directory`: in the
// current directory the name alone, so that the walk to it starts there, as
// a run's always has. The room is more than the system's paths: a directory
// too long for it gives a path the system refuses as too long, never a
// shorter one naming another file.
struct FilePath {
  char text[kPathCapacity + kReportNameSize + 1];
};
FilePath file_path(const char* directory, const char* name) {
  FilePath path;
  const bool current = is_current(directory);
  std::snprintf(path.text, sizeof path.text, "%s%s%s", current ? "" : directory,
                current ? "" : "/", name);
  return path;
}

// Where the file of set `number` that is `identity` is another set's file
// too, the other's name, first in the run's order, as a file it may not
// be, with the words of its refusal put in `refusal`; whether it is. The
// other names are in the rules' directory. `identity` must be of a file
// held meanwhile (FileHold), so that a name that leads to it now leads to
// that very file.
bool keep_other_sets_file(const ReportRules& rules, int32_t number,
                          const FileIdentity& identity, KeptFile* kept,
                          size_t* count, char (&refusal)[48]) {
  const RunFileIdentities* run_files = rules.run_files;
  if (run_files == nullptr) return false;
  using Entry = RunFileIdentities::Entry;
  const Entry* begin = run_files->entries.data();
  const Entry* end = begin + run_files->count;
  const Entry* at = std::lower_bound(
      begin, end, identity, [](const Entry& entry, const FileIdentity& id) {
        return identity_before(entry.identity, id);
      });
  for (; at != end && same_identity(at->identity, identity); ++at) {
    if (at->set == number) continue;
    // Found before the run wrote anything; another run may have replaced
    // that file since, and the system given its number to a new one.
    FileIdentity now{};
    if (!file_identity_at(file_path(rules.directory, at->name).text, &now) ||
        !same_identity(now, identity)) {
      continue;
    }
    same_file_refusal_text(at->name, refusal, sizeof refusal);
    kept[(*count)++] = KeptFile{identity, refusal};
    return true;
  }
  return false;
}

KeptFiles inputs_kept(const ReportRules& rules) {
  KeptFiles kept{};
  for (size_t i = 0; i < rules.input_count && i < KeptFiles::kMostInputs; ++i) {
    kept.files[kept.count++] = KeptFile{rules.inputs[i], kInputFileRefusal};
  }
  for (size_t i = 0;
       i < rules.own_stream_count && i < ReportRules::kMostOwnStreams; ++i) {
    kept.files[kept.count++] = rules.own_streams[i];
  }
  return kept;
}

// Adds the file `replaced` that the set's file `name` replaces to `files`
// (holding `*count`), with the words of its refusal put in `refusal`,
// which must last as long as the replacements that use them.
void keep_set_file(KeptFile* files, size_t* count, const FileIdentity& replaced,
                   const char* name, char (&refusal)[48]) {
  same_file_refusal_text(name, refusal, sizeof refusal);
  files[(*count)++] = KeptFile{replaced, refusal};
}

// Names the set's files: a conference's (`number`) or the board's.
void name_set(FileSet* files, const SetKinds& set, bool board, int16_t number) {
  files->count = set.count;
  for (int i = 0; i < set.count; ++i) {
    files->kinds[i] = set.kinds[i];
    if (board) {
      board_file_name(set.kinds[i], files->names[i], kReportNameSize);
    } else {
      conference_file_name(number, set.kinds[i], files->names[i],
                           kReportNameSize);
    }
  }
}

// What the set's rules hold of one of its files: the file its name leads
// to, held before it is opened or planned, and whether a rule compares
// other files with it, which keeps it held.
struct NameHeld {
  FileHold hold;
  bool used;
};

NameHeld hold_name(const ReportRules& rules, const char* name) {
  NameHeld held{};
  file_hold_at(file_path(rules.directory, name).text, &held.hold);
  return held;
}

// The name's file as another set's file it may not be (see
// keep_other_sets_file).
void keep_other_sets_held(NameHeld* held, const ReportRules& rules,
                          int32_t number, KeptFile* kept, size_t* count,
                          char (&refusal)[48]) {
  if (held->hold.known &&
      keep_other_sets_file(rules, number, held->hold.identity, kept, count,
                           refusal)) {
    held->used = true;
  }
}

// The old file `replaced` that the set's file `name` replaces, as a file
// the files after it may not be. Held from before the open (or plan) that
// found it, the file the name led to then is that very file where their
// identities are one: its number was no other file's meanwhile. Where they
// differ, another program put a file there between the two: an open
// holds the name again after (hold_replaced_again); a plan, which holds
// nothing once it returns, keeps the identity as found, held by nothing of
// the set's.
void keep_replaced(NameHeld* held, const FileIdentity& replaced, KeptFile* kept,
                   size_t* count, const char* name, char (&refusal)[48]) {
  keep_set_file(kept, count, replaced, name, refusal);
  if (held->hold.known && same_identity(held->hold.identity, replaced)) {
    held->used = true;
  }
}

// After an open that found the old file `replaced` under a name that led
// elsewhere just before (`held` unused): the name held once more. An open
// replacement holds the old file it found, so a name that leads to its
// number now leads to that very file.
void hold_replaced_again(NameHeld* held, const ReportRules& rules,
                         const char* name, const FileIdentity& replaced) {
  if (held->used) return;
  file_release(&held->hold);
  *held = hold_name(rules, name);
  held->used = held->hold.known && same_identity(held->hold.identity, replaced);
}

// Keeps the name's hold in `holds` where a rule uses it, else lets it go.
void keep_hold(NameHeld* held, FileHold* holds, int* hold_count) {
  if (held->used) {
    holds[(*hold_count)++] = held->hold;
  } else {
    file_release(&held->hold);
  }
}

void release_holds(FileHold* holds, int* hold_count) {
  for (int i = 0; i < *hold_count; ++i) file_release(&holds[i]);
  *hold_count = 0;
}

// Opens the set's files in order; the first that cannot be opened ends it,
// and the show reports it.
void open_set(FileSet* files, int32_t number, const ReportRules& rules,
              bool streamed) {
  files->opened = 0;
  files->placed = 0;
  files->hold_count = 0;
  // Kept with the set: each file's part of it, the files before it, must
  // last until the file has its content.
  const KeptFiles inputs = inputs_kept(rules);
  static_assert(sizeof files->kept == sizeof inputs.files, "room for all");
  std::memcpy(files->kept, inputs.files, sizeof files->kept);
  files->kept_count = inputs.count;
  const SameContent same =
      rules.keep_unchanged ? SameContent::kKeep : SameContent::kReplace;
  for (int i = 0; i < files->count; ++i) {
    ReportWriter* writer = &files->writers[i];
    writer_start(writer, files->kinds[i], rules.separator, streamed);
    NameHeld held = hold_name(rules, files->names[i]);
    keep_other_sets_held(&held, rules, number, files->kept, &files->kept_count,
                         files->other_set_refusal[i]);
    const bool opened_now = replacement_open(
        &writer->file, file_path(rules.directory, files->names[i]).text,
        files->kept, files->kept_count, same);
    if (opened_now) {
      ++files->opened;
      const ReplacementResult opened = replacement_result(&writer->file);
      if (opened.replaces && i + 1 < files->count) {
        keep_replaced(&held, opened.replaced, files->kept, &files->kept_count,
                      files->names[i], files->same_file_refusal[i]);
        hold_replaced_again(&held, rules, files->names[i], opened.replaced);
      }
    }
    keep_hold(&held, files->holds, &files->hold_count);
    if (!opened_now) return;
  }
}

void plan_set(PlannedReports* planned, const FileSet& files, int32_t number,
              const ReportRules& rules) {
  planned->count = files.count;
  KeptFiles kept = inputs_kept(rules);
  FileHold holds[kMostSetFiles];
  int hold_count = 0;
  for (int i = 0; i < files.count; ++i) {
    std::snprintf(planned->names[i], kReportNameSize, "%s", files.names[i]);
    NameHeld held = hold_name(rules, files.names[i]);
    keep_other_sets_held(&held, rules, number, kept.files, &kept.count,
                         planned->other_set_refusal[i]);
    ReplacementPlan& plan = planned->plans[i];
    replacement_plan(&plan, file_path(rules.directory, files.names[i]).text,
                     kept.files, kept.count);
    if (plan.outcome != ReplacementOutcome::kRefused && plan.replaces &&
        i + 1 < files.count) {
      keep_replaced(&held, plan.replaced, kept.files, &kept.count,
                    files.names[i], planned->same_file_refusal[i]);
    }
    keep_hold(&held, holds, &hold_count);
  }
  release_holds(holds, &hold_count);
}

void commit_set(FileSet* files) {
  FileReplacement* replacements[kMostSetFiles];
  for (int i = 0; i < files->opened; ++i) {
    replacements[i] = &files->writers[i].file;
  }
  files->placed = replacement_commit_in_order(replacements, files->opened);
  release_holds(files->holds, &files->hold_count);
}

void abandon_set(FileSet* files) {
  for (int i = 0; i < files->opened; ++i) {
    replacement_abandon(&files->writers[i].file);
  }
  release_holds(files->holds, &files->hold_count);
}

// What became of each file in order, up to the first that failed, with
// that one's reason.
SetResult set_result(const FileSet& files) {
  SetResult out{};
  for (int i = 0; i < files.count; ++i) {
    SetResult::File& file = out.files[out.count++];
    std::snprintf(file.name, sizeof file.name, "%s", files.names[i]);
    const ReplacementResult result = replacement_result(&files.writers[i].file);
    if (i < files.placed) {
      file.fate = result.unchanged ? FileFate::kUnchanged : FileFate::kWritten;
      if (result.unchanged) {
        ++out.unchanged;
      } else if (result.in_place) {
        file.in_place = true;
        file.in_place_reason = result.reason;
      }
      continue;
    }
    file.fate = i >= files.opened || result.refused ? FileFate::kNotOpened
                                                    : FileFate::kNotWritten;
    failure_reason_text(files.names[i], result, out.failure_reason,
                        sizeof out.failure_reason);
    out.not_written = files.count - i;
    break;
  }
  return out;
}

}  // namespace

void keep_own_streams(ReportRules* rules) {
  rules->own_stream_count = 0;
  // Each file once, by the first name of these it has (`>>log 2>&1` is
  // standard output).
  const auto keep = [rules](const FileIdentity& identity, const char* refusal) {
    for (size_t i = 0; i < rules->own_stream_count; ++i) {
      if (same_identity(rules->own_streams[i].identity, identity)) return;
    }
    rules->own_streams[rules->own_stream_count++] = KeptFile{identity, refusal};
  };
  const struct {
    int stream;
    const char* refusal;
  } streams[] = {{1, kStandardOutputRefusal}, {2, kStandardErrorRefusal}};
  for (const auto& stream : streams) {
    FileIdentity identity{};
    if (file_identity_of_standard_stream(stream.stream, &identity)) {
      keep(identity, stream.refusal);
    }
  }
  FileIdentity log{};
  if (log_file_identity(&log)) keep(log, kLogFileRefusal);
}

void run_files_reset(RunFileIdentities* files) { files->count = 0; }

void run_files_add_set(RunFileIdentities* files, int32_t number,
                       const SetKinds& kinds, const char* directory) {
  FileSet named;
  name_set(&named, kinds, number == kBoardSetNumber,
           static_cast<int16_t>(number));
  for (int i = 0; i < named.count; ++i) {
    if (files->count == files->entries.size()) return;
    RunFileIdentities::Entry& entry = files->entries[files->count];
    if (!file_identity_at(file_path(directory, named.names[i]).text,
                          &entry.identity)) {
      continue;
    }
    entry.set = number;
    std::snprintf(entry.name, sizeof entry.name, "%s", named.names[i]);
    ++files->count;
  }
}

void run_files_sort(RunFileIdentities* files) {
  // Stable: of the names of one file, the first in the run's order stays
  // first, and is the one a refusal names.
  std::stable_sort(
      files->entries.begin(), files->entries.begin() + files->count,
      [](const RunFileIdentities::Entry& a, const RunFileIdentities::Entry& b) {
        return identity_before(a.identity, b.identity);
      });
}

void open_reports(int16_t conference_number, const SetKinds& set,
                  const ReportRules& rules, PreparedReports* prepared) {
  prepared->conference_number = conference_number;
  name_set(&prepared->files, set, false, conference_number);
  open_set(&prepared->files, conference_number, rules, false);
}

void plan_conference_set(int16_t conference_number, const SetKinds& set,
                         const ReportRules& rules, PlannedReports* planned) {
  static FileSet files;  // too large for a stack; the check is one thread
  name_set(&files, set, false, conference_number);
  plan_set(planned, files, conference_number, rules);
}

void plan_board_set(const SetKinds& set, const ReportRules& rules,
                    PlannedReports* planned) {
  static FileSet files;  // too large for a stack; the check is one thread
  name_set(&files, set, true, 0);
  plan_set(planned, files, kBoardSetNumber, rules);
}

namespace {

// The conference's text and page, which the options add, go to their new
// files in parts through one buffer as they are drawn, so that the window of
// conferences on their way holds no more of them than a page of each; the
// reports stay whole, one write each, as they always were. A file rewritten
// in place takes its content only whole, at its commit, so it is built in
// its writer's buffer as a report is. Conferences are filled on one thread
// at a time, which the one buffer relies on.
void stream_added_file(ReportWriter* writer) {
  static std::array<char, kStreamedPartSize> buffer;
  const bool added =
      writer->kind == FileKind::kText || writer->kind == FileKind::kHtml;
  if (added && !replacement_result(&writer->file).in_place) {
    writer_stream_through(writer, buffer.data(), buffer.size());
  }
}

}  // namespace

void fill_reports(const ConferenceView& view, PreparedReports* prepared) {
  FileSet& files = prepared->files;
  for (int i = 0; i < files.opened; ++i) {
    ReportWriter* writer = &files.writers[i];
    stream_added_file(writer);
    file_kind_row(files.kinds[i]).render.conference(writer, view);
    // A new file takes it now; one rewritten in place keeps its old content
    // until it is put in place, after the file before it.
    writer_flush(writer);
  }
}

namespace {

// Whether the next `size` bytes of `old` are those of `data`.
bool next_bytes_are(File* old, const char* data, size_t size) {
  char part[1024];
  for (size_t at = 0; at < size;) {
    const size_t read = file_read(old, part, std::min(sizeof part, size - at));
    if (read == 0 || std::memcmp(part, data + at, read) != 0) return false;
    at += read;
  }
  return true;
}

// Whether `old` has nothing more to read, though it may have grown
// meanwhile.
bool at_end(File* old) {
  char byte;
  return file_read(old, &byte, 1) == 0 && old->error == 0;
}

// Whether the file at `path` holds exactly the `size` bytes of `data`.
bool file_holds(const char* path, const char* data, size_t size) {
  File old{};
  if (!file_open_read(&old, path)) return false;
  const bool same = file_size(&old) == static_cast<int64_t>(size) &&
                    next_bytes_are(&old, data, size) && at_end(&old);
  file_close(&old);
  return same;
}

}  // namespace

void measure_conference_set(const ConferenceView& view, const SetKinds& kinds,
                            char separator, ReportWriter* room,
                            int64_t (&sizes)[kMostSetFiles], OldFiles* old) {
  for (int i = 0; i < kinds.count; ++i) {
    writer_start(room, kinds.kinds[i], separator, false);
    file_kind_row(kinds.kinds[i]).render.conference(room, view);
    // Still in the buffer, which holds any conference's file whole: never
    // handed to a file.
    sizes[i] = static_cast<int64_t>(room->sink.used);
    if (old == nullptr) continue;
    const ReplacementPlan& plan = old->planned->plans[i];
    old->unchanged[i] =
        plan.replaces && plan.outcome != ReplacementOutcome::kRefused &&
        file_holds(file_path(old->directory, old->planned->names[i]).text,
                   room->sink.data, room->sink.used);
  }
}

void prepare_reports(const ConferenceView& view, const SetKinds& set,
                     const ReportRules& rules, PreparedReports* prepared) {
  open_reports(view.number, set, rules, prepared);
  fill_reports(view, prepared);
}

void abandon_reports(PreparedReports* prepared) {
  abandon_set(&prepared->files);
}

void put_reports_in_place(PreparedReports* prepared) {
  // The files after one that fails stay as they were, as when they are
  // never opened.
  commit_set(&prepared->files);
}

SetResult reports_result(const PreparedReports& prepared) {
  return set_result(prepared.files);
}

void open_board_files(const SetKinds& set, const ReportRules& rules,
                      BoardSet* board) {
  board->totals = ConferenceTotals{};
  board->conferences = 0;
  name_set(&board->files, set, true, 0);
  open_set(&board->files, kBoardSetNumber, rules, true);
  for (int i = 0; i < board->files.opened; ++i) {
    file_kind_row(board->files.kinds[i]).render.begin(&board->files.writers[i]);
  }
}

namespace {

// Sums that a board past any real size wraps rather than overflows.
int64_t add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) +
                              static_cast<uint64_t>(b));
}

void add_totals(ConferenceTotals* board, const ConferenceTotals& conference) {
  board->files = add(board->files, conference.files);
  board->bytes = add(board->bytes, conference.bytes);
  board->downloads = add(board->downloads, conference.downloads);
}

// A part of a measured board file: counted, held against the old file
// where one is compared, then let go.
void count_part(ReportSink* sink) {
  auto* file = static_cast<BoardMeasure::Measured*>(sink->target);
  file->size += static_cast<int64_t>(sink->used);
  if (file->same)
    file->same = next_bytes_are(&file->old, sink->data, sink->used);
  sink->used = 0;
}

}  // namespace

void add_board_row(const ConferenceView& view, BoardSet* board) {
  add_totals(&board->totals, view.totals);
  ++board->conferences;
  for (int i = 0; i < board->files.opened; ++i) {
    file_kind_row(board->files.kinds[i])
        .render.row(&board->files.writers[i], view);
  }
}

void end_board_files(BoardSet* board) {
  for (int i = 0; i < board->files.opened; ++i) {
    ReportWriter* writer = &board->files.writers[i];
    file_kind_row(board->files.kinds[i])
        .render.end(writer, board->totals, board->conferences);
    writer_flush(writer);
  }
}

void put_board_files_in_place(BoardSet* board) { commit_set(&board->files); }

void measure_board_begin(const SetKinds& set, const ReportRules& rules,
                         BoardMeasure* measure) {
  // What a measure that ended early (an input failed) left open.
  for (BoardMeasure::Measured& file : measure->files) file_close(&file.old);
  measure->kinds = set;
  measure->totals = ConferenceTotals{};
  measure->conferences = 0;
  for (int i = 0; i < set.count; ++i) {
    BoardMeasure::Measured* file = &measure->files[i];
    *file = BoardMeasure::Measured{};
    if (rules.keep_unchanged) {
      char name[kReportNameSize];
      board_file_name(set.kinds[i], name, sizeof name);
      file->same =
          file_open_read(&file->old, file_path(rules.directory, name).text);
    }
    ReportWriter* writer = &measure->writers[i];
    writer_start(writer, set.kinds[i], rules.separator, true);
    writer->sink = ReportSink{measure->parts[i], sizeof measure->parts[i], 0,
                              count_part, file};
    file_kind_row(set.kinds[i]).render.begin(writer);
  }
}

void measure_board_row(const ConferenceView& view, BoardMeasure* measure) {
  add_totals(&measure->totals, view.totals);
  ++measure->conferences;
  for (int i = 0; i < measure->kinds.count; ++i) {
    file_kind_row(measure->kinds.kinds[i])
        .render.row(&measure->writers[i], view);
  }
}

void measure_board_end(BoardMeasure* measure, const PlannedReports& planned,
                       int64_t (&sizes)[kMostSetFiles],
                       bool (&unchanged)[kMostSetFiles]) {
  for (int i = 0; i < measure->kinds.count; ++i) {
    BoardMeasure::Measured* file = &measure->files[i];
    ReportWriter* writer = &measure->writers[i];
    file_kind_row(measure->kinds.kinds[i])
        .render.end(writer, measure->totals, measure->conferences);
    writer_flush(writer);
    const ReplacementPlan& plan = planned.plans[i];
    sizes[i] = file->size;
    unchanged[i] = file->same && at_end(&file->old) && plan.replaces &&
                   plan.outcome != ReplacementOutcome::kRefused;
    file_close(&file->old);
  }
}

SetResult board_files_result(const BoardSet& board) {
  return set_result(board.files);
}

void abandon_board_files(BoardSet* board) { abandon_set(&board->files); }

void remove_stale_reports(const char* directory) {
  replacement_remove_stale(is_current(directory) ? "." : directory,
                           is_output_name);
}
