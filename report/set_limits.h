#ifndef FYLOX_REPORT_SET_LIMITS_H_
#define FYLOX_REPORT_SET_LIMITS_H_

#include <cstdint>

#include "platform/file.h"
#include "report/file_sets.h"
#include "report/report_files.h"
#include "report/report_writer.h"

/// What the system's limits leave for the files a run would write: the
/// file-size limit (`ulimit -f`) against each file, and what the file system
/// of the current directory has left against the new files of one set,
/// which a run holds all at once before they take their places, on top of
/// the files the sets before it created, which stay. Sizes come
/// from the files as a run would build them (measure_conference_set), from
/// the counts of the run's own scan. Facts only: the check words them.
struct LimitsSeen {
  int64_t size_limit;  // -1 for none
  FreeSpace free;
  int too_large;  // files past the size limit
  char first_too_large[kReportNameSize];
  int64_t too_large_size;
  // The most a set needs, in the file system's blocks: its new files with
  // those the sets before it created.
  int64_t most_bytes;
  int most_files;
  // What the sets so far created, beside the reports they replaced.
  int64_t created_bytes;
  int created_files;
};

/// The limits as the process and the current directory's file system have
/// them now, with no set added yet.
LimitsSeen limits_now();

/// `size` bytes as the file system gives them room: whole blocks of
/// `block`, and one even for an empty file.
int64_t in_blocks(int64_t size, int64_t block);

/// Adds one set as planned (`planned`, its files' `sizes` in the plan's
/// order) to `seen`: each file past the size limit, and the set's new files,
/// with what the earlier sets created, against the most so far. A refused
/// file is not written, and one rewritten in place takes no new room that
/// can be known here; a replaced file's temporary is taken as giving its
/// room back when it takes the old file's place.
/// A file `unchanged` marks (where given) is already up to date and left
/// alone, so it meets no limit.
void add_set_limits(const PlannedReports& planned,
                    const int64_t (&sizes)[kMostSetFiles], LimitsSeen* seen,
                    const bool* unchanged = nullptr);

#endif  // FYLOX_REPORT_SET_LIMITS_H_
