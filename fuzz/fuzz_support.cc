/*
 * Gives the fuzz targets an in-memory console, a check that aborts, and plain models of text
 * reading to compare against. fuzz_reset attaches the console whose text callbacks append to
 * g_console, so console text is caught only once it has run.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "platform/testing/file-memory.h"

namespace {

std::string g_console;

void ignore_colour(int) {}
void ignore_clear() {}
void keep_text(const char* text, size_t length) {
  g_console.append(text, length);
}

constexpr ConsoleDevice kMemoryConsole = {ignore_clear,  ignore_colour,
                                          ignore_colour, keep_text,
                                          keep_text,     keep_text};

}  // namespace

void fuzz_check(bool condition, const char* text, const char* file, int line) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, text);
  std::abort();
}

void fuzz_reset() {
  memory_files_clear();
  g_console.clear();
  g_standard_output.clear();
  console_attach(&kMemoryConsole);
}

const std::string& fuzz_console_text() { return g_console; }

// The position moves on even past the end, so callers compare it with `size` before indexing
// `data`. Bytes 0x34 0x12 give 0x1234.
uint64_t fuzz_take(const uint8_t* data, size_t size, size_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i, ++*at) {
    if (*at < size) value |= static_cast<uint64_t>(data[*at]) << (8 * i);
  }
  return value;
}

std::vector<std::string> dos_lines(const std::string& bytes, size_t size) {
  std::string text;
  for (char c : bytes) {
    if (c == '\x1A') break;
    if (c != '\r') text += c;
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    line += c;
    // With a size of 4, abcdef and an LF become abc, def and a lone LF.
    if (c == '\n' || line.size() == size - 1) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string c_text(const std::string& text) {
  return text.substr(0, text.find('\0'));
}
