/*
 * Sums the plans of one set after another into counts that the caller starts at zero. Each plan
 * raises the count of its outcome; rewrites in place and refusals for the directory also go into a
 * group. The number of warnings is worked out from those sums afterwards.
 */
#include "report/planned_totals.h"

#include <cstdio>

namespace {

void add_to_group(PlannedGroup* group, const char* name,
                  const ReplacementPlan& plan) {
  // Every file is counted, but only the one that finds the count at 0 leaves its name and plan.
  if (group->count++ > 0) return;
  std::snprintf(group->first, sizeof group->first, "%s", name);
  group->plan = plan;
}

}  // namespace

bool refused_alone(const ReplacementPlan& plan) {
  return plan.outcome == ReplacementOutcome::kRefused &&
         plan.reason != ReplacementReason::kDirectoryNotWritable;
}

void add_planned_totals(const PlannedReports& planned, PlannedTotals* totals) {
  for (int which = 0; which < planned.count; ++which) {
    const ReplacementPlan& plan = planned.plans[which];
    const char* name = planned.names[which];
    switch (plan.outcome) {
      case ReplacementOutcome::kReplaced:
        ++(plan.replaces ? totals->replaced : totals->created);
        break;
      case ReplacementOutcome::kInPlace:
        ++totals->in_place;
        add_to_group(
            &totals->in_place_by_reason[static_cast<size_t>(plan.reason)], name,
            plan);
        break;
      case ReplacementOutcome::kRefused:
        ++totals->refused;
        if (refused_alone(plan)) {
          ++totals->refused_alone;
        } else {
          add_to_group(&totals->unwritable_directory, name, plan);
        }
        break;
    }
  }
}

int planned_totals_warnings(const PlannedTotals& totals) {
  // With three refusals, two of them for the directory, this gives 1 + 1 = 2.
  return totals.refused_alone + (totals.unwritable_directory.count > 0 ? 1 : 0);
}
