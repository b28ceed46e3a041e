#include "app/run_sequence.h"

#include <cstdio>
#include <cstring>

#include "app/check.h"
#include "app/console.h"
#include "app/messages.h"
#include "app/version.h"
#include "input/area_titles.h"
#include "input/conference.h"
#include "input/filebase_scan.h"
#include "input/input_files.h"
#include "input/record_layout.h"
#include "platform/file.h"
#include "platform/program_path.h"
#include "platform/standard_output.h"
#include "report/report_files.h"
#include "stats/area_table.h"

namespace {

// The run's values that several stages read. They live for the whole process
// and start at zero.
int16_t g_conference_number = 0;
int64_t g_record_count = 0;  // whole records in the filebase before the scan

void show_exiting() {
  console_set_foreground(kRed);
  console_print("\xFE Exiting\n\r");  // ■
}

// Where the system cannot say, the command's own name stands in, and the
// companion files are then looked for where it points.
void find_own_path(const char* argv0, char* out, size_t size) {
  if (!program_path(out, size, argv0)) std::snprintf(out, size, "%s", argv0);
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

int16_t parse_conference_number(const char* text) {
  while (is_space(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned so that overflow wraps, as the 32-bit accumulator did.
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10u + static_cast<uint32_t>(*text - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

void show_usage() {
  standard_output_write(
      "Invalid  number  of  arguments  entered.  Correct usage is:\n\n");
  standard_output_write("FYLOX <confnumber>\n\n");
  standard_output_write(
      "where confnumber is the number of conference to be  listed.\n");
  standard_output_write("FYLOX.ARE,  FYLOX.CFG files are also required\n");
  standard_output_write(
      "in the same directory for proper  operation. See  documents\n");
  standard_output_write("for details.\n");
}

void show_help() {
  standard_output_write(kProgramVersion);
  standard_output_write(
      " - lists the file areas of one conference of a BBS file library\n"
      "\n"
      "Usage:\n"
      "  fylox <confnumber>            write DIR<n> and DIR<n>G for "
      "conference n\n"
      "  fylox --check [<confnumber>]  show the conferences, or one "
      "conference's\n"
      "                                areas, as a run reads them; writes "
      "nothing\n"
      "  fylox --help                  show this text\n"
      "  fylox --version               show the program's name and version\n"
      "\n"
      "Fylox reads the board's conference data file and filebase, counts each "
      "file\n"
      "area's files, bytes and downloads, and writes two display files for "
      "callers:\n"
      "DIR<n> in code page 437 text and DIR<n>G with ANSI colour.\n"
      "\n"
      "Files:\n"
      "  FYLOX.CFG and FYLOX.ARE are looked for beside the program, named "
      "after it\n"
      "  (fylox.CFG, FYLOX.CFG or any other mix of case). The reports are "
      "written\n"
      "  in the current directory. The console goes to standard error: drawn "
      "on a\n"
      "  terminal, a plain log of lines anywhere else (NO_COLOR and TERM=dumb "
      "are\n"
      "  honoured).\n"
      "\n"
      "Exit status:\n"
      "  0  both reports written; or the help, version or check shown\n"
      "  1  anything else: a wrong command line, a file that cannot be "
      "opened,\n"
      "     read or written, a conference with too few areas\n");
}

int run(int argc, const char* const* argv) {
  // The two requests every command-line tool answers, before the console is
  // touched, so that they can be read in a shell or a script. Their only
  // work is the text, so a text that could not be written is a failure.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    show_help();
    return standard_output_failed() ? 1 : 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    standard_output_write(kProgramVersion);
    standard_output_write("\n");
    return standard_output_failed() ? 1 : 0;
  }
  char own_path[kPathCapacity];
  if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--check") == 0) {
    find_own_path(argv[0], own_path, sizeof own_path);
    return run_check(own_path, argc == 3 ? argv[2] : nullptr);
  }
  show_banner();
  if (argc != 2) {
    show_usage();
    return 1;
  }
  console_set_foreground(kLightBlue);
  console_print("\n\r");
  console_print("\xF0 %s", kProgramVersion);  // ≡
  console_print("\n\r");

  find_own_path(argv[0], own_path, sizeof own_path);
  return run_stages(own_path, parse_conference_number(argv[1]));
}

int run_stages(const char* program_path, int16_t conference_number) {
  g_conference_number = conference_number;
  if (open_inputs(program_path) != 0) {
    show_exiting();
    return 1;
  }

  g_record_count = file_size(&g_run_files.filebase) /
                   static_cast<int64_t>(kFilebaseRecordSize);
  file_seek(&g_run_files.filebase, 0);

  if (load_conference(g_conference_number) != 0) {
    close_inputs();
    return 1;
  }
  load_area_titles();
  scan_filebase(g_record_count);
  sum_totals();
  show_totals(g_conference_number);

  if (write_reports(g_conference_number) != 0) {
    show_exiting();
    close_inputs();
    return 1;
  }
  close_inputs();
  console_set_foreground(kLightBlue);
  console_print("\xF0 Fylox completed\n\r");  // ≡
  return 0;
}
