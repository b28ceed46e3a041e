#ifndef FYLOX_TESTS_CONSOLE_SCRIPT_H_
#define FYLOX_TESTS_CONSOLE_SCRIPT_H_

#include <ostream>
#include <string>
#include <vector>

#include "tests/screen.h"

/// Console calls as data: what a test expects the program to do, and what a
/// recording console saw it do. Texts are code page 437 bytes.

/// kProgress is a text the next one overwrites (a progress counter).
enum class OpKind { kClear, kForeground, kBackground, kText, kProgress };

struct ConsoleOp {
  OpKind kind;
  int colour;        // kForeground, kBackground
  std::string text;  // kText, kProgress
};

bool operator==(const ConsoleOp& a, const ConsoleOp& b);
std::string describe(const std::vector<ConsoleOp>& ops);
void PrintTo(const ConsoleOp& op, std::ostream* out);  // for test failures

/// Joins adjacent texts: how a text is split over print calls is not seen on
/// the screen, so scripts are compared in this form.
std::vector<ConsoleOp> merged(const std::vector<ConsoleOp>& ops);

/// Sends the program's console to a recorder (until console_attach(nullptr))
/// and returns what it saw since the last call, merged.
void recorder_attach();
std::vector<ConsoleOp> recorder_take();

/// The title box as the program draws it, recorded from show_banner (what
/// it must look like is held cell by cell by console/messages_test.cc), for
/// tests that a mode shows the banner. Records only while nothing else does,
/// and leaves the console on the platform terminal.
std::vector<ConsoleOp> banner_script();

/// The identification line shown after a valid command line.
std::vector<ConsoleOp> identification_script();

/// The exact usage text on standard output.
extern const char kUsageText[];

void apply_to_screen(Screen& screen, const std::vector<ConsoleOp>& ops);

#endif  // FYLOX_TESTS_CONSOLE_SCRIPT_H_
