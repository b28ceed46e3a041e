/*
 * Checks the summing of plans by building small sets by hand, adding two of them to the same
 * totals and comparing the counts, the groups and the number of warnings. Each row of the table
 * holds the plans of both sets and the sums expected after the second. File names and directories
 * are made from a running number, so a group's first file shows which set and position it came
 * from.
 */
#include "report/planned_totals.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

struct Planned {
  ReplacementOutcome outcome;
  ReplacementReason reason;
  bool replaces;
};

// Numbers the files from `first` in the order of `plans`, which must fit the set's fixed arrays.
// The name and the directory take the same number: with `first` 10 the second file is DIR11 in
// /dir11.
PlannedReports planned_set(const std::vector<Planned>& plans, int first) {
  PlannedReports planned{};
  for (const Planned& one : plans) {
    std::snprintf(planned.names[planned.count],
                  sizeof planned.names[planned.count], "DIR%d",
                  first + planned.count);
    ReplacementPlan& plan = planned.plans[planned.count];
    plan.outcome = one.outcome;
    plan.reason = one.reason;
    plan.replaces = one.replaces;
    std::snprintf(plan.directory, sizeof plan.directory, "/dir%d",
                  first + planned.count);
    // Raised last, since the name, the plan and the directory above all use the old count.
    ++planned.count;
  }
  return planned;
}

constexpr auto kReplaced = ReplacementOutcome::kReplaced;
constexpr auto kInPlace = ReplacementOutcome::kInPlace;
constexpr auto kRefused = ReplacementOutcome::kRefused;
constexpr auto kNone = ReplacementReason::kNone;
constexpr auto kLinks = ReplacementReason::kOtherLinks;
constexpr auto kOwner = ReplacementReason::kOwnerNotGiven;
constexpr auto kUnwritable = ReplacementReason::kDirectoryNotWritable;
constexpr auto kError = ReplacementReason::kFileError;

size_t at(ReplacementReason reason) { return static_cast<size_t>(reason); }

// Two sets added one after the other, as the board's check adds them: each
// file counted by its outcome, a refusal told alone unless its directory
// may not be written, and each group named by its first file across sets,
// with that file's plan.
TEST(PlannedTotalsTest, CountsAndGroupsTheSetsInTheirOrder) {
  const struct {
    const char* what;
    std::vector<Planned> first;
    std::vector<Planned> second;
    int created, replaced, in_place, refused, alone, warnings;
    // Only the group of kLinks is looked at: in the third case kOwner counts towards the 3 in
    // place but not towards these 2.
    int links;
    const char* first_links;
    int unwritable;
    const char* first_unwritable;
  } cases[] = {
      {"nothing planned", {}, {}, 0, 0, 0, 0, 0, 0, 0, "", 0, ""},
      {"created and replaced",
       {{kReplaced, kNone, false}, {kReplaced, kNone, true}},
       {{kReplaced, kNone, true}},
       1,
       2,
       0,
       0,
       0,
       0,
       0,
       "",
       0,
       ""},
      {"in place, grouped by reason across sets",
       {{kReplaced, kNone, true}, {kInPlace, kLinks, true}},
       {{kInPlace, kOwner, true}, {kInPlace, kLinks, true}},
       0,
       1,
       3,
       0,
       0,
       0,
       2,
       "DIR1",
       0,
       ""},
      {"refusals alone, each a warning",
       {{kRefused, kError, false}, {kRefused, kError, true}},
       {{kRefused, kError, false}},
       0,
       0,
       0,
       3,
       3,
       3,
       0,
       "",
       0,
       ""},
      {"an unwritable directory's refusals share one warning",
       {{kReplaced, kNone, false}, {kRefused, kUnwritable, false}},
       {{kRefused, kUnwritable, false}, {kRefused, kError, false}},
       1,
       0,
       0,
       3,
       1,
       2,
       0,
       "",
       2,
       "DIR1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeroed, so that a group no file joins has count 0 and an empty first name, as the cases
    // expect.
    PlannedTotals totals{};
    add_planned_totals(planned_set(c.first, 0), &totals);
    // Starting at 10 keeps these names apart from DIR0 and DIR1, so a group that took a later
    // file's name would be seen.
    add_planned_totals(planned_set(c.second, 10), &totals);
    EXPECT_EQ(totals.created, c.created);
    EXPECT_EQ(totals.replaced, c.replaced);
    EXPECT_EQ(totals.in_place, c.in_place);
    EXPECT_EQ(totals.refused, c.refused);
    EXPECT_EQ(totals.refused_alone, c.alone);
    EXPECT_EQ(planned_totals_warnings(totals), c.warnings);
    const PlannedGroup& links = totals.in_place_by_reason[at(kLinks)];
    EXPECT_EQ(links.count, c.links);
    EXPECT_EQ(std::string(links.first), c.first_links);
    const PlannedGroup& unwritable = totals.unwritable_directory;
    EXPECT_EQ(unwritable.count, c.unwritable);
    EXPECT_EQ(std::string(unwritable.first), c.first_unwritable);
    // A group keeps its first file's plan, whose directory its words name.
    if (unwritable.count > 0) {
      // The one case with such refusals has DIR1 first and DIR10 second, so a plan overwritten by
      // the later file would give /dir10.
      EXPECT_EQ(std::string(unwritable.plan.directory), "/dir1");
    }
  }
}

}  // namespace
