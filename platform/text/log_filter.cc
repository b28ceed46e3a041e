/*
 * Picks the failure lines out of a log as it streams by, in pieces of any size. The first line is
 * stored; each later one waits for two bytes, or its LF, and is then passed or dropped to its end.
 * All that must outlast a call is in the filter, so one filter must see the whole run in order.
 */
#include "platform/text/log_filter.h"

#include <cstring>

namespace {

bool begins_failure(const char* head) {
  return (head[0] == '?' || head[0] == '!') && head[1] == ' ';
}

bool begins_reason(const char* head) {
  return head[0] == ' ' && head[1] == ' ';
}

// A line longer than the room keeps its first 16383 bytes, and its LF overwrites whatever byte
// came last.
void hold(LogFilter* filter, char byte) {
  constexpr size_t kRoom = sizeof filter->held;
  if (filter->held_length < kRoom) {
    filter->held[filter->held_length++] = byte;
  } else if (byte == '\n') {
    filter->held[kRoom - 1] = '\n';  // cut short, but still a line
  }
}

}  // namespace

const char* log_filter_release(LogFilter* filter, size_t* length) {
  if (!filter->held_done || filter->released) return nullptr;
  filter->released = true;
  *length = filter->held_length;
  return filter->held;
}

void log_filter_pass(LogFilter* filter, const char* text, size_t length,
                     LogFilterSink sink) {
  size_t run = 0;  // where the bytes passed as they stand began
  for (size_t i = 0; i < length; ++i) {
    const char byte = text[i];
    switch (filter->line) {
      case LogFilter::kHolding:
        hold(filter, byte);
        if (byte == '\n') {
          filter->held_done = true;
          filter->line = LogFilter::kUndecided;
        }
        break;
      case LogFilter::kUndecided: {
        filter->head[filter->head_length++] = byte;
        if (byte != '\n' && filter->head_length < 2) break;
        // A lone LF leaves only one byte in the head, so an empty line never passes and ends a
        // failure's reasons.
        const bool passes =
            filter->head_length == 2 &&
            (begins_failure(filter->head) ||
             (filter->after_failure && begins_reason(filter->head)));
        filter->after_failure = passes;
        if (passes) {
          size_t held = 0;
          if (const char* line = log_filter_release(filter, &held)) {
            sink(line, held);
          }
          // Sent from the filter, since its first byte may have come in an earlier call. For "?
          // Error\n" the sink gets "? ", then "Error\n" from `run` on.
          sink(filter->head, filter->head_length);
          filter->line = LogFilter::kPassed;
        } else {
          filter->line = LogFilter::kLeftOut;
        }
        filter->head_length = 0;
        if (byte == '\n') filter->line = LogFilter::kUndecided;
        run = i + 1;
        break;
      }
      case LogFilter::kPassed:
        if (byte == '\n') {
          sink(text + run, i + 1 - run);
          filter->line = LogFilter::kUndecided;
        }
        break;
      case LogFilter::kLeftOut:
        if (byte == '\n') filter->line = LogFilter::kUndecided;
        break;
    }
  }
  // A passing line that is not finished goes out now; the next call carries on with it from its
  // first byte.
  if (filter->line == LogFilter::kPassed && run < length) {
    sink(text + run, length - run);
  }
}

bool log_write(LogText* log, LogFilter* filter, const char* text, size_t length,
               LogFilterSink sink) {
  char out[1024];
  // 1024 / 3 gives pieces of 341 bytes, which become at most 1023.
  constexpr size_t kPiece = sizeof out / kLogBytesPerByte;
  bool line_ended = false;
  while (length > 0) {
    const size_t part = length < kPiece ? length : kPiece;
    const size_t used = log_text_convert(log, text, part, out);
    // Looked for before the filter, so a line that is left out counts as ended too.
    line_ended = line_ended || std::memchr(out, '\n', used) != nullptr;
    if (filter != nullptr) {
      log_filter_pass(filter, out, used, sink);
    } else {
      sink(out, used);
    }
    text += part;
    length -= part;
  }
  return line_ended;
}
