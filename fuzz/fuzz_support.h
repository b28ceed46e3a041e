#ifndef FYLOX_FUZZ_FUZZ_SUPPORT_H_
#define FYLOX_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// What every fuzz target shares: fresh files for each input, the
/// console's text caught in memory, and the plain rules the readers must
/// agree with, written independently of the program's code.

/// Ends the process with a message when `condition` fails: a finding.
#define FUZZ_CHECK(condition) \
  fuzz_check((condition), #condition, __FILE__, __LINE__)
void fuzz_check(bool condition, const char* text, const char* file, int line);

/// Empties the files, the console's and standard output's text.
void fuzz_reset();

/// What the console showed since the reset, colours left out.
const std::string& fuzz_console_text();

/// What standard output received since the reset.
extern std::string g_standard_output;

/// Reads `bytes` from `at` little-endian, zero past the end of `data`.
uint64_t fuzz_take(const uint8_t* data, size_t size, size_t* at, int bytes);

/// A text file's lines as DOS text reads them into a buffer of `size`:
/// CRs dropped, a Ctrl-Z ending the file, lines up to and including their
/// LF but at most `size` - 1 bytes each.
std::vector<std::string> dos_lines(const std::string& bytes, size_t size);

/// `text` up to its first NUL.
std::string c_text(const std::string& text);

#endif  // FYLOX_FUZZ_FUZZ_SUPPORT_H_
