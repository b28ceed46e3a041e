#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "app/board_run.h"
#include "app/check.h"
#include "app/run_sequence.h"
#include "console/messages.h"
#include "platform/file.h"
#include "platform/program_path.h"
#include "platform/standard_output.h"

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Where the system cannot say, the command's own name stands in, and the
// companion files are then looked for where it points.
void find_own_path(const char* argv0, char* out, size_t size) {
  if (!program_path(out, size, argv0)) std::snprintf(out, size, "%s", argv0);
}

// The arguments after the program's path, and the configuration file that
// --config named, or null for the one beside the program.
struct Arguments {
  const char* argv0;
  int count;
  const char* const* values;
  const char* configuration;
};

// A run's record, with the configuration that --config named in place. The
// record is static storage, zero-filled at start, not the stack's: the
// scan's blocks for its threads make it a few megabytes, of which a run
// touches only what it uses.
void start_run(const Arguments& arguments, Run* run) {
  if (arguments.configuration != nullptr) {
    std::snprintf(run->files.configuration_path,
                  sizeof run->files.configuration_path, "%s",
                  arguments.configuration);
  }
}

// The two requests every command-line tool answers, before the console is
// touched, so that they can be read in a shell or a script. Their only work
// is the text, so a text that could not be written is a failure.
int start_help(const Arguments&) {
  show_help();
  return standard_output_failed() ? 1 : 0;
}

int start_version(const Arguments&) {
  show_version();
  return standard_output_failed() ? 1 : 0;
}

int start_check(const Arguments& arguments) {
  char own_path[kPathCapacity];
  find_own_path(arguments.argv0, own_path, sizeof own_path);
  static Run run;
  start_run(arguments, &run);
  if (arguments.count == 1) return run_check_conferences(&run, own_path);
  static CodeTallies tallies;  // as the board-wide run's
  return run_check_conference(&run, &tallies, own_path,
                              parse_conference_number(arguments.values[1]));
}

// The classic run: the banner, then one argument, the conference number.
int start_conference(const Arguments& arguments) {
  show_banner();
  if (arguments.count != 1) {
    show_usage();
    return 1;
  }
  show_identification();
  char own_path[kPathCapacity];
  find_own_path(arguments.argv0, own_path, sizeof own_path);
  static Run run;
  start_run(arguments, &run);
  return run_stages(&run, own_path,
                    parse_conference_number(arguments.values[0]));
}

// Every conference at once. Its storage (the 8 MiB of code tallies, see
// code_tallies.h, and the reports made ready together) is static: only the
// part a board uses is ever touched.
int start_all(const Arguments& arguments) {
  show_banner();
  show_identification();
  char own_path[kPathCapacity];
  find_own_path(arguments.argv0, own_path, sizeof own_path);
  static BoardStorage storage;
  static Run run;
  start_run(arguments, &run);
  return run_board(&run, &storage, own_path);
}

// The options, each with how many arguments may follow it. A command line
// that is none of them is a conference's run.
struct Mode {
  const char* option;
  int most_after;
  int (*start)(const Arguments& arguments);
};

constexpr Mode kModes[] = {
    {"--help", 0, start_help},       {"-h", 0, start_help},
    {"-?", 0, start_help},
#if defined(_WIN32)
    {"/?", 0, start_help},
#endif
    {"--version", 0, start_version}, {"-V", 0, start_version},
    {"--check", 1, start_check},     {"--all", 0, start_all},
};

// What reads as an option: "--" and anything, or "-" and a letter (or "?").
// A number such as "-3" stays a conference number, as does anything else
// the C library's conversion reads.
bool looks_like_option(const char* text) {
  if (text[0] != '-') return false;
  if (text[1] == '-') return true;
  const char c = text[1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '?';
}

// Takes "--config FILE" or "--config=FILE" off the front of `arguments`;
// false, with the reason shown, when it names no file that can be used.
bool take_configuration(Arguments* arguments) {
  if (arguments->count < 1) return true;
  const char* first = arguments->values[0];
  constexpr char kOption[] = "--config";
  constexpr size_t kLength = sizeof kOption - 1;
  const char* name = nullptr;
  int taken = 0;
  if (std::strcmp(first, kOption) == 0) {
    name = arguments->count >= 2 ? arguments->values[1] : "";
    taken = 2;
  } else if (std::strncmp(first, kOption, kLength) == 0 &&
             first[kLength] == '=') {
    name = first + kLength + 1;
    taken = 1;
  } else {
    return true;
  }
  if (name[0] == '\0') {
    show_option_problem("--config needs a file name");
    return false;
  }
  if (std::strlen(name) >= kPathCapacity - 4) {
    show_option_problem("--config: the file name is too long");
    return false;
  }
  arguments->configuration = name;
  arguments->values += taken;
  arguments->count -= taken;
  return true;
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

int run(int argc, const char* const* argv) {
  Arguments arguments{argv[0], argc - 1, argv + 1, nullptr};
  if (!take_configuration(&arguments)) return 1;
  if (arguments.count >= 1) {
    for (const Mode& mode : kModes) {
      if (std::strcmp(arguments.values[0], mode.option) == 0 &&
          arguments.count - 1 <= mode.most_after) {
        return mode.start(arguments);
      }
    }
  }
  // A mistyped option would otherwise be read as conference 0 and write
  // DIR0 into the current directory: it is refused before anything else.
  for (int i = 0; i < arguments.count; ++i) {
    const char* argument = arguments.values[i];
    bool known = false;
    for (const Mode& mode : kModes) {
      known = known || std::strcmp(argument, mode.option) == 0;
    }
    const bool config = std::strcmp(argument, "--config") == 0 ||
                        std::strncmp(argument, "--config=", 9) == 0;
    if (config) {
      show_option_problem("--config must come first");
      return 1;
    }
    if (!known && looks_like_option(argument)) {
      show_unknown_option(argument);
      return 1;
    }
  }
  return start_conference(arguments);
}
