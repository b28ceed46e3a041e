#ifndef FYLOX_APP_CHECK_H_
#define FYLOX_APP_CHECK_H_

#include <cstdint>

#include "app/listing.h"
#include "stats/code_tallies.h"

/// `fylox --check`: the board as a run sees it, for the sysop setting up
/// the areas file. It reads the same inputs through the same readers and
/// asks the same rules as a listing, so that what a run refuses it warns
/// about; it writes no file and draws nothing: its answer is plain UTF-8
/// text on standard output, laid out for an 80-column terminal and for
/// grep. Input failures show on the console as in a run.

/// The whole check of `selection`: the listing of the selection as a plan
/// (ListingAction::kPlan), which opens the inputs into the storage's run,
/// meets the run's refusals in the run's order, reads each input as the
/// run reads it and counts with the run's scan, and tells the check what it
/// meets, which the check words. It starts with the four inputs' paths as
/// found on disk. 1 when it warned, the run would refuse, an input failed
/// or its text could not be written; else 0.
///
/// `--check`: one line per record of the conference data file, with the
/// conference's number, how many area codes it lists, titled and untitled,
/// whether --all lists it or why not, and its name, the notes about its
/// slots under it; the notes about areas-file lines, each once with the
/// conferences it concerns; the findings about the inputs; what --all would
/// do with the listed conferences' files, summed up, each refusal a
/// warning, every file by the file its name leads to now (a report that is
/// another's file is refused, as --all refuses it), and their sizes and
/// descriptors against the limits; the board's totals; then the codes of
/// listed conferences that no areas-file line titles, as lines ready to
/// complete. A conference --all leaves out is not warned about, as --all
/// goes on without it.
///
/// `--check N`: the conference's areas, slot by slot with code, title,
/// whether a report lists it and its files; what a run would do with its
/// set; warnings for what a run refuses (the conference, a report, a limit)
/// or warns of, each naming what to change, and notes of what would not do
/// what a sysop means; its untitled codes as lines to complete; how many
/// filebase records fall into its areas; and the filebase's codes that no
/// conference lists, with their records, counted in the storage's tallies.
/// A conference of too few areas, which a run refuses, is tabled all the
/// same.
int run_check(ListingStorage* storage, const char* program_path,
              const Selection& selection,
              const ListingLimits& limits = kListingLimits);

#endif  // FYLOX_APP_CHECK_H_
