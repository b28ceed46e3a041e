#ifndef FYLOX_PLATFORM_TEXT_LOG_FILTER_H_
#define FYLOX_PLATFORM_TEXT_LOG_FILTER_H_

#include <cstddef>

#include "platform/text/log_text.h"

/// What a sysop must read of a run whose whole console goes to a log file:
/// the lines of the log form (platform/text/log_text.h) that tell of a
/// failure, so that a scheduler that mails whatever a job prints mails
/// nothing after a good night. A line that begins "? " or "! " passes, and
/// so do the reason lines ("  " and more) right under it; every other line
/// is left out. The run's first line, its dated start line, is held back
/// and passes just before the first line that does, so that a mail says
/// which run failed. The same on every system.

/// The filter's state; zero-filled is the start of a run.
struct LogFilter {
  // What the current line is, once its first two bytes are known.
  enum Line : int { kHolding, kUndecided, kPassed, kLeftOut };
  int line;
  bool after_failure;  // the last line decided was a failure's or its reason's
  bool held_done;      // the first line is whole in `held`
  bool released;       // and has been passed on
  char head[2];        // the current line's first bytes while undecided
  size_t head_length;
  // The run's first line. One longer than this keeps its start and its end.
  char held[16384];
  size_t held_length;
};

/// Where the passed bytes go.
using LogFilterSink = void (*)(const char* bytes, size_t length);

/// Passes on to `sink` what of `length` bytes of log text (lines ending in
/// LF) a sysop must read.
void log_filter_pass(LogFilter* filter, const char* text, size_t length,
                     LogFilterSink sink);

/// Writes `length` bytes of console text to `sink` as log lines
/// (log_text_convert, a piece at a time, so that any length fits), through
/// `filter` where it is not null: every system's console written as a log.
/// Whether a line ended in it.
bool log_write(LogText* log, LogFilter* filter, const char* text, size_t length,
               LogFilterSink sink);

/// The held first line, when it is whole and not passed on yet (null
/// otherwise), and its length; marks it passed. Only copies: a signal
/// handler may call it, for a last line that must come after it.
const char* log_filter_release(LogFilter* filter, size_t* length);

#endif  // FYLOX_PLATFORM_TEXT_LOG_FILTER_H_
