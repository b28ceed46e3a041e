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

/// Both start with the four inputs' paths as found on disk.
///
/// With the inputs of `run` open: one line per record of the conference
/// data file, with the conference's number, how many area codes it lists,
/// titled and untitled, whether --all lists it or why not, and its name,
/// the warnings about its slots and areas-file lines under it; warnings about
/// the inputs; what --all would do with the listed conferences' reports, summed
/// up, each refusal a warning; the board's totals; then the codes of listed
/// conferences that no areas-file line titles, as lines ready to complete,
/// counted in `tallies`. A conference --all leaves out is not warned about, as
/// --all goes on without it. 0, or 1 when it warned or an input failed.
/// `run_files`, where given, holds the files of every listed conference,
/// as --all finds them before it writes any: a report that is another's
/// file is refused, as --all refuses it. The files the options add
/// (`outputs`) are planned with the reports: each conference's after its
/// own, the board's after the last conference.
int check_board(Run* run, CodeTallies* tallies,
                RunFileIdentities* run_files = nullptr,
                const Outputs& outputs = Outputs{});

/// The whole check of `selection`: opens the inputs into the storage's run,
/// runs one of the above and closes them; 1 also when its text could not
/// be written.
///
/// `--check N`: the listing of conference N as a plan (ListingAction::kPlan),
/// which meets the run's refusals in the run's order and counts the
/// conference with the run's scan; for it, the conference's areas, slot by
/// slot with code, title, whether a report lists it and its files; what a
/// run would do with its set; warnings for what a run refuses (the
/// conference, a report, a limit) or warns of, each naming what to change,
/// and notes of what would not do what a sysop means; how many filebase
/// records fall into its areas; and the filebase's codes that no conference
/// lists, with their records, counted in the storage's tallies. A
/// conference of too few areas, which a run refuses, is tabled all the
/// same. 0, or 1 when it warned, the run would refuse or an input failed.
int run_check(ListingStorage* storage, const char* program_path,
              const Selection& selection,
              const ListingLimits& limits = kListingLimits);

#endif  // FYLOX_APP_CHECK_H_
