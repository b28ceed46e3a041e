#ifndef FYLOX_APP_COMMAND_LINE_H_
#define FYLOX_APP_COMMAND_LINE_H_

#include <cstdint>

/// The command line: which mode the arguments ask for, from one table of
/// the program's options, and the conference number's conversion.

/// Runs the mode the command line asks for and gives the exit status:
/// "--help" (-h, -?, /? on Windows) and "--version" (-V) alone print their
/// texts on standard output, "--check" with at most a number shows the
/// board as a run reads it, "--all" lists every conference, and one other
/// argument is a conference number to list; no argument or two or more
/// show the banner and the usage text. Before any of that, and in this
/// order, a "--config" that is not first or comes twice, an argument that
/// reads as an option ("--" or "-" and a letter) and is none of these, a
/// mode given more than it takes, and a conference number that is not one
/// are each refused on standard error with status 1, nothing drawn or
/// written. A mode whose text cannot be written says so there and gives 1.
int run(int argc, const char* const* argv);

/// The conference number from its command-line text, which must be a
/// decimal integer (an optional sign, then one or more digits, nothing else)
/// within -32768..32767. False for any other text: a word, a blank, a
/// trailing letter or a number out of range would otherwise name some other
/// conference and write its reports.
bool parse_conference_number(const char* text, int16_t* number);

#endif  // FYLOX_APP_COMMAND_LINE_H_
