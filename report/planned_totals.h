#ifndef FYLOX_REPORT_PLANNED_TOTALS_H_
#define FYLOX_REPORT_PLANNED_TOTALS_H_

#include <array>
#include <cstddef>

#include "platform/file_replacement.h"
#include "report/report_files.h"

/// The plans of a board's sets summed up, as the check of the whole board
/// reports them: how many files would be created, replaced, rewritten in
/// place or refused. A refusal is a fault of its own file, and so each one
/// is its own warning, but the refusals of a directory that may not be
/// written share one fix, and the files rewritten in place are told once
/// for each reason: those are kept in groups. Facts only: the check words
/// them.

/// Files of one reason: how many, the first of them by name, and its plan,
/// whose reason the group is told by.
struct PlannedGroup {
  int count;
  char first[kReportNameSize];
  ReplacementPlan plan;
};

struct PlannedTotals {
  int created;
  int replaced;
  int in_place;
  int refused;
  int refused_alone;  // the refusals that are each a warning of their own
  std::array<PlannedGroup,
             static_cast<size_t>(ReplacementReason::kFileError) + 1>
      in_place_by_reason;
  PlannedGroup unwritable_directory;  // refused for the directory
};

/// Whether `plan` is a refusal told alone, not in the directory's group.
bool refused_alone(const ReplacementPlan& plan);

/// Adds the plans of one set, a conference's or the board's, to `totals`.
void add_planned_totals(const PlannedReports& planned, PlannedTotals* totals);

/// How many warnings `totals` makes: each refusal told alone, and one for
/// the directory's group.
int planned_totals_warnings(const PlannedTotals& totals);

#endif  // FYLOX_REPORT_PLANNED_TOTALS_H_
