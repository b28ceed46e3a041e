#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "app/check.h"
#include "app/listing.h"
#include "console/messages.h"
#include "input/input_files.h"
#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/log_file.h"
#include "platform/program_path.h"
#include "platform/standard_output.h"
#include "platform/terminal.h"

namespace {

// Where the system cannot say, the command's own name stands in, and the
// companion files are then looked for where it points.
void find_own_path(const char* argv0, char* out, size_t size) {
  if (!program_path(out, size, argv0)) std::snprintf(out, size, "%s", argv0);
}

// The most arguments any mode takes, with the mode's own.
constexpr int kMostKept = 3;

// The arguments after the program's path, and the configuration file that
// --config named, or null for the one beside the program.
struct Arguments {
  const char* argv0;
  int count;
  const char* const* values;
  const char* configuration;
  // The options that add files, set aside: which were given, how many,
  // and the first as written. `values` then holds the rest's first
  // kMostKept in `kept`, and `count` counts all of the rest.
  Outputs outputs;
  int output_count;
  const char* first_output;
  const char* kept[kMostKept];
  const char* log;  // the file --log named, or null; set aside too
  // Every argument after the program's path, --config included, as the
  // log's start line shows the command line.
  int given_count;
  const char* const* given;
};

void show_banner_of(const Arguments& arguments) {
  show_banner(arguments.given_count, arguments.given);
}

// The storage of whichever mode runs: one mode runs at a time, so one
// copy, in static storage, zero-filled at start, not the stack's: only the
// part a board uses is ever touched.
ListingStorage* storage_for(const Arguments& arguments) {
  static ListingStorage storage;
  if (arguments.configuration != nullptr) {
    RunFiles& files = storage.run.files;
    std::snprintf(files.configuration_path, sizeof files.configuration_path,
                  "%s", arguments.configuration);
  }
  return &storage;
}

// The two requests every command-line tool answers, before the console is
// touched, so that they can be read in a shell or a script.
int start_help(const Arguments&) {
  show_help();
  return 0;
}

int start_version(const Arguments&) {
  show_version();
  return 0;
}

// The conference number of `text`, or false with the refusal shown.
bool take_conference_number(const char* text, int16_t* number) {
  if (parse_conference_number(text, number)) return true;
  show_not_a_conference_number(text);
  return false;
}

// The board's table is a board's: any run but --all or the check of the
// whole board is refused it.
bool refuse_summary(const Arguments& arguments) {
  if (!arguments.outputs.summary) return false;
  show_option_problem(OptionProblem::kSummaryNeedsAll);
  return true;
}

int start_check(const Arguments& arguments) {
  int16_t number = 0;
  if (arguments.count == 2 &&
      !take_conference_number(arguments.values[1], &number)) {
    return 1;
  }
  if (arguments.count == 2 && refuse_summary(arguments)) return 1;
  char own_path[kPathCapacity];
  find_own_path(arguments.argv0, own_path, sizeof own_path);
  const Selection selection = arguments.count == 2
                                  ? Selection{false, number, arguments.outputs}
                                  : Selection{true, 0, arguments.outputs};
  return run_check(storage_for(arguments), own_path, selection);
}

// The status a run that keeps a log ends with when another run holds it:
// the night is put off, not failed (EX_TEMPFAIL).
constexpr int kSkippedStatus = 75;

// The date of the start line of the run that holds the log at `path`: the
// log read back from its end a piece at a time, to its last start line or
// the last line of a run that ended (then the holder never said when it
// started), as far back as 64 MiB; false when it is not found.
bool find_holder_start(const char* path, char* date, size_t size) {
  constexpr int kMostPieces = 1024;
  static char piece[65536];
  int64_t end = -1;
  for (int i = 0; i < kMostPieces; ++i) {
    const size_t length = log_file_read_before(path, &end, piece, sizeof piece);
    if (length == 0) return false;
    size_t first = 0;
    if (end > 0) {
      // The piece's first line may begin before it: it is read whole with
      // the piece before. A piece within one long line says nothing.
      const void* line_end = std::memchr(piece, '\n', length);
      if (line_end == nullptr) continue;
      first =
          static_cast<size_t>(static_cast<const char*>(line_end) - piece) + 1;
      end += static_cast<int64_t>(first);
    }
    switch (holder_start_date(piece + first, length - first, date, size)) {
      case HolderStart::kFound:
        return true;
      case HolderStart::kEnded:
        return false;
      case HolderStart::kUnknown:
        break;
    }
    if (end <= 0 || first == length) return false;
  }
  return false;
}

// Whether the open log is one of the files the run reads (the
// configuration, the areas file, the data files it names), which it must
// never write: looked for before the log gets its first line, by opening
// the inputs as the run will and letting them go. An input that does not
// open is left for the run to report.
bool log_is_an_input(const Arguments& arguments, const char* own_path) {
  FileIdentity log{};
  if (!log_file_identity(&log)) return false;
  static RunFiles files;
  files = RunFiles{};
  if (arguments.configuration != nullptr) {
    std::snprintf(files.configuration_path, sizeof files.configuration_path,
                  "%s", arguments.configuration);
  }
  // Those that opened before one that failed count too: the run writes
  // that failure into the log.
  open_inputs(&files, own_path);
  FileIdentity inputs[kInputFileCount];
  const size_t count = input_identities(files, inputs);
  close_inputs(&files);
  for (size_t i = 0; i < count; ++i) {
    if (inputs[i].device == log.device && inputs[i].number == log.number) {
      return true;
    }
  }
  return false;
}

// Opens and locks the log --log named, before anything of the run is shown,
// so that it holds the whole console; false, with `*status` the run's,
// when the run goes no further. Standard error, when it is no terminal,
// then gets only the failures.
bool open_log(const Arguments& arguments, int* status) {
  if (arguments.log == nullptr) return true;
  int error = 0;
  switch (log_file_open(arguments.log, &error)) {
    case LogOpened::kOpened: {
      char own_path[kPathCapacity];
      find_own_path(arguments.argv0, own_path, sizeof own_path);
      if (log_is_an_input(arguments, own_path)) {
        log_file_let_go();
        show_log_is_input(arguments.log);
        break;
      }
      terminal_show_failures_only();
      return true;
    }
    case LogOpened::kHeld: {
      char started[64];
      const bool known =
          find_holder_start(arguments.log, started, sizeof started);
      show_log_skipped(arguments.log, known ? started : nullptr);
      *status = kSkippedStatus;
      return false;
    }
    case LogOpened::kOpenFailed:
      show_log_open_failure(arguments.log, error);
      break;
    // The log is followed through links as a report is: a link of another
    // user's only where the system's protected-link rule would follow it,
    // and only to that user's own file. Otherwise a link planted in a
    // shared directory would have a job run by the superuser append to any
    // file.
    case LogOpened::kLinkNotFollowed:
      show_log_refused(arguments.log, kLinkNotFollowedRefusal);
      break;
    case LogOpened::kLockFailed:
      show_log_lock_failure(arguments.log, error);
      break;
  }
  *status = 1;
  return false;
}

// A run's status, once it ended: a log that could not be written whole
// (a full disk) is said on standard error, as nothing else would say it;
// the reports do not depend on it, nor does the status.
int ended(const Arguments& arguments, int status) {
  int error = 0;
  if (arguments.log != nullptr && log_file_failed(&error)) {
    show_log_write_failure(arguments.log, error);
  }
  return status;
}

// The classic run: the banner, then one argument, the conference number.
int start_conference(const Arguments& arguments) {
  int status = 1;
  if (arguments.count != 1) {
    if (refuse_summary(arguments)) return 1;
    if (!open_log(arguments, &status)) return status;
    show_banner_of(arguments);
    show_usage();
    return 1;
  }
  int16_t number = 0;
  if (!take_conference_number(arguments.values[0], &number)) return 1;
  if (refuse_summary(arguments)) return 1;
  if (!open_log(arguments, &status)) return status;
  show_banner_of(arguments);
  show_identification();
  char own_path[kPathCapacity];
  find_own_path(arguments.argv0, own_path, sizeof own_path);
  return list_conferences(storage_for(arguments), own_path,
                          Selection{false, number, arguments.outputs});
}

// Every conference at once.
int start_all(const Arguments& arguments) {
  int status = 1;
  if (!open_log(arguments, &status)) return status;
  show_banner_of(arguments);
  show_identification();
  char own_path[kPathCapacity];
  find_own_path(arguments.argv0, own_path, sizeof own_path);
  return list_conferences(storage_for(arguments), own_path,
                          Selection{true, 0, arguments.outputs});
}

// The one mode that takes an argument says what it takes.
void show_check_count(const char*) {
  show_option_problem(OptionProblem::kCheckCount);
}

void show_check_without_log(const char*) {
  show_option_problem(OptionProblem::kLogWithCheck);
}

// The options, each with how many arguments may follow it and what a
// command line with more is told, given the option as written, and what
// one with --log is told where the mode keeps no log (null where it keeps
// one). A command line that begins with none of them is a conference's
// run, which keeps one. The help and the version count the options that
// add files as arguments: they write no file for them to add to.
struct Mode {
  const char* option;
  int most_after;
  int (*start)(const Arguments& arguments);
  void (*show_too_many)(const char* option);
  bool counts_outputs;
  void (*show_log_refused)(const char* option);
};

constexpr Mode kModes[] = {
    {"--help", 0, start_help, show_option_takes_nothing, true,
     show_option_takes_nothing},
    {"-h", 0, start_help, show_option_takes_nothing, true,
     show_option_takes_nothing},
    {"-?", 0, start_help, show_option_takes_nothing, true,
     show_option_takes_nothing},
#if defined(_WIN32)
    {"/?", 0, start_help, show_option_takes_nothing, true,
     show_option_takes_nothing},
#endif
    {"--version", 0, start_version, show_option_takes_nothing, true,
     show_option_takes_nothing},
    {"-V", 0, start_version, show_option_takes_nothing, true,
     show_option_takes_nothing},
    {"--check", 1, start_check, show_check_count, false,
     show_check_without_log},
    {"--all", 0, start_all, show_option_takes_nothing, false, nullptr},
};

constexpr char kLogOption[] = "--log";
constexpr size_t kLogOptionLength = sizeof kLogOption - 1;

// "--log" or "--log=...".
bool is_log_option(const char* text) {
  return std::strncmp(text, kLogOption, kLogOptionLength) == 0 &&
         (text[kLogOptionLength] == '\0' || text[kLogOptionLength] == '=');
}

// How many of `values` the --log at `at` takes: itself, and the file name
// as the next one unless it is given after "=" (or missing).
int log_words(const char* const* values, int count, int at) {
  return values[at][kLogOptionLength] == '\0' && at + 1 < count ? 2 : 1;
}

// The options that add files to a run, each taken once, wherever it
// stands after --config FILE, and none with a value. A row that is off
// reads as an unknown option, as it did before the option was built.
struct OutputOption {
  const char* option;
  bool Outputs::*flag;
  bool enabled;
};

constexpr OutputOption kOutputOptions[] = {
    {"--summary", &Outputs::summary, true},
    {"--json", &Outputs::json, true},
    {"--utf8", &Outputs::utf8, true},
    {"--html", &Outputs::html, true},
    {"--keep-unchanged", &Outputs::keep_unchanged, true},
};

const OutputOption* find_output_option(const char* text) {
  for (const OutputOption& option : kOutputOptions) {
    if (option.enabled && std::strcmp(text, option.option) == 0) {
      return &option;
    }
  }
  return nullptr;
}

// Sets the options that add files aside, in `arguments`; false, with the
// refusal shown, when one is given twice.
bool set_outputs_aside(Arguments* arguments) {
  int rest = 0;
  for (int i = 0; i < arguments->count; ++i) {
    const char* argument = arguments->values[i];
    if (is_log_option(argument)) {  // set aside by take_log
      i += log_words(arguments->values, arguments->count, i) - 1;
      continue;
    }
    const OutputOption* option = find_output_option(argument);
    if (option == nullptr) {
      if (rest < kMostKept) arguments->kept[rest] = argument;
      ++rest;
      continue;
    }
    bool& flag = arguments->outputs.*(option->flag);
    if (flag) {
      show_option_given_twice(argument);
      return false;
    }
    flag = true;
    if (arguments->output_count++ == 0) arguments->first_output = argument;
  }
  arguments->values = arguments->kept;
  arguments->count = rest;
  return true;
}

// What reads as an option: "--" and anything, or "-" and a letter (or "?").
// Anything else is taken for a conference number, which "-3" is and which
// the number's own rules refuse otherwise.
bool looks_like_option(const char* text) {
  if (text[0] != '-') return false;
  if (text[1] == '-') return true;
  const char c = text[1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '?';
}

const Mode* find_mode(const char* option) {
  for (const Mode& mode : kModes) {
    if (std::strcmp(option, mode.option) == 0) return &mode;
  }
  return nullptr;
}

constexpr char kConfigurationOption[] = "--config";
constexpr size_t kConfigurationOptionLength = sizeof kConfigurationOption - 1;

// "--config" or "--config=...".
bool is_configuration_option(const char* text) {
  return std::strncmp(text, kConfigurationOption, kConfigurationOptionLength) ==
             0 &&
         (text[kConfigurationOptionLength] == '\0' ||
          text[kConfigurationOptionLength] == '=');
}

// Takes "--config FILE" or "--config=FILE" off the front of `arguments`;
// false, with the reason shown, when it names no file that can be used.
bool take_configuration(Arguments* arguments) {
  if (arguments->count < 1) return true;
  const char* first = arguments->values[0];
  if (!is_configuration_option(first)) return true;
  const char* name = nullptr;
  int taken = 0;
  if (first[kConfigurationOptionLength] == '\0') {
    name = arguments->count >= 2 ? arguments->values[1] : "";
    taken = 2;
  } else {
    name = first + kConfigurationOptionLength + 1;
    taken = 1;
  }
  if (name[0] == '\0') {
    show_option_problem(OptionProblem::kConfigurationNameMissing);
    return false;
  }
  if (std::strlen(name) >= kPathCapacity - 4) {
    show_option_problem(OptionProblem::kConfigurationNameTooLong);
    return false;
  }
  arguments->configuration = name;
  arguments->values += taken;
  arguments->count -= taken;
  return true;
}

// Takes "--log FILE" or "--log=FILE" from wherever it stands after
// --config; false, with the reason shown, when it is given twice or names
// no file that can be used. A word that reads as an option is no file
// name: "--log --all" has forgotten it.
bool take_log(Arguments* arguments) {
  const char* const* values = arguments->values;
  for (int i = 0; i < arguments->count; ++i) {
    const char* word = values[i];
    if (!is_log_option(word)) continue;
    if (arguments->log != nullptr) {
      show_option_problem(OptionProblem::kLogTwice);
      return false;
    }
    const char* name = "";
    if (word[kLogOptionLength] == '=') {
      name = word + kLogOptionLength + 1;
    } else if (i + 1 < arguments->count && !looks_like_option(values[i + 1])) {
      name = values[++i];
    }
    if (name[0] == '\0') {
      show_option_problem(OptionProblem::kLogNameMissing);
      return false;
    }
    if (std::strlen(name) >= kPathCapacity) {
      show_option_problem(OptionProblem::kLogNameTooLong);
      return false;
    }
    arguments->log = name;
  }
  return true;
}

}  // namespace

bool parse_conference_number(const char* text, int16_t* number) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (*text == '\0') return false;
  // Past the range the value stops growing, so that any count of digits
  // is refused without overflow.
  constexpr int32_t kBeyond = 32769;
  int32_t value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    value = value * 10 + (*text - '0');
    if (value > kBeyond) value = kBeyond;
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return false;
  *number = static_cast<int16_t>(value);
  return true;
}

int run(int argc, const char* const* argv) {
  Arguments arguments{};
  arguments.argv0 = argv[0];
  arguments.count = argc - 1;
  arguments.values = argv + 1;
  arguments.given_count = argc - 1;
  arguments.given = argv + 1;
  if (!take_configuration(&arguments)) return 1;
  for (int i = 0; i < arguments.count; ++i) {
    if (is_configuration_option(arguments.values[i])) {
      show_option_problem(arguments.configuration != nullptr
                              ? OptionProblem::kConfigurationTwice
                              : OptionProblem::kConfigurationNotFirst);
      return 1;
    }
  }
  if (!take_log(&arguments)) return 1;
  // A mistyped option would otherwise be read as a conference number: it
  // is refused before anything else, wherever it stands. The log's file
  // name is no option, whatever it looks like.
  for (int i = 0; i < arguments.count; ++i) {
    const char* argument = arguments.values[i];
    if (is_log_option(argument)) {
      i += log_words(arguments.values, arguments.count, i) - 1;
      continue;
    }
    if (looks_like_option(argument) && find_mode(argument) == nullptr &&
        find_output_option(argument) == nullptr) {
      show_unknown_option(argument);
      return 1;
    }
  }
  if (!set_outputs_aside(&arguments)) return 1;
  const Mode* mode =
      arguments.count >= 1 ? find_mode(arguments.values[0]) : nullptr;
  if (mode == nullptr && arguments.count == 0 && arguments.output_count > 0) {
    show_option_needs_run(arguments.first_output);
    return 1;
  }
  if (mode == nullptr) return ended(arguments, start_conference(arguments));
  const int after =
      arguments.count - 1 + (mode->counts_outputs ? arguments.output_count : 0);
  if (after > mode->most_after) {
    mode->show_too_many(mode->option);
    return 1;
  }
  if (arguments.log != nullptr && mode->show_log_refused != nullptr) {
    mode->show_log_refused(mode->option);
    return 1;
  }
  const int status = ended(arguments, mode->start(arguments));
  // The help, the version and the check have their text on standard
  // output as their only work (--all writes none there): text that could
  // not be written fails them, and standard error says why, since nothing
  // else would.
  if (!standard_output_failed()) return status;
  // A reader that has gone (`fylox --check | head`) took what it wanted:
  // the mode ends quietly, as a filter does, though not as a pass.
  if (standard_output_reader_gone()) return 1;
  char reason[128];
  standard_output_failure_reason(reason, sizeof reason);
  show_output_failure(reason);
  return 1;
}
