/*
 * Takes one conference from its input files to its two reports, each stage leaving its result in
 * the shared `Run` for the next. Once the inputs are open, every way out closes them.
 */
#include "app/run_sequence.h"

#include "console/messages.h"
#include "input/area_titles.h"
#include "report/report_files.h"

int run_stages(Run* run, const char* program_path, int16_t conference_number) {
  run->conference_number = conference_number;
  if (open_inputs(&run->files, program_path) != 0) {
    show_exiting();
    return 1;
  }
  run->record_count = filebase_record_count(&run->files.filebase);

  if (load_conference(&run->files, conference_number, &run->conference,
                      &run->areas) != 0) {
    // Too few areas ends the run with its own line alone; a read error,
    // like every other failure, with the closing line.
    if (run->files.conference_data.error != 0) show_exiting();
    close_inputs(&run->files);
    return 1;
  }
  // The titles come first, and if they fail the filebase is not scanned at all.
  if (load_area_titles(&run->files, &run->areas) != 0 ||
      scan_filebase(&run->files, run->record_count, &run->areas, &run->scan) !=
          0) {
    show_exiting();
    close_inputs(&run->files);
    return 1;
  }
  run->totals = sum_totals(run->areas);
  show_totals(conference_number, run->totals.bytes, run->totals.files,
              run->totals.downloads);

  ReportRules rules{};
  rules.separator = run->files.separator;
  rules.input_count = input_identities(run->files, rules.inputs);
  // Old reports are removed only now, with all input loaded and scanned, so a failure in an
  // earlier stage leaves them in place.
  remove_stale_reports();
  if (write_reports(conference_number, run->areas, run->totals, rules) != 0) {
    show_exiting();
    close_inputs(&run->files);
    return 1;
  }
  close_inputs(&run->files);
  show_completed();
  return 0;
}
