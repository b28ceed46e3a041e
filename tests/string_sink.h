#ifndef FYLOX_TESTS_STRING_SINK_H_
#define FYLOX_TESTS_STRING_SINK_H_

#include <cstddef>
#include <string>
#include <vector>

#include "report/report_sink.h"

/// A sink that collects what is handed over in a string, through a buffer
/// of `capacity` bytes: a small one makes a renderer hand over many pieces,
/// as the board's files stream.
struct StringSink {
  explicit StringSink(size_t capacity = 4096);
  StringSink(const StringSink&) = delete;
  StringSink& operator=(const StringSink&) = delete;
  /// What was handed over, once the sink is finished.
  std::string finished();

  std::vector<char> buffer;
  std::string text;
  int hand_overs = 0;
  ReportSink sink;
};

/// `bytes` of code page 437 as their glyphs in UTF-8.
std::string glyphs_of(const std::string& bytes);

#endif  // FYLOX_TESTS_STRING_SINK_H_
