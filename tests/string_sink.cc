/*
 * Gathers a sink's output in a string, one buffer hand-over at a time.
 */
#include "tests/string_sink.h"

#include "platform/text/cp437.h"

namespace {

void append(ReportSink* sink) {
  auto* self = static_cast<StringSink*>(sink->target);
  self->text.append(sink->data, sink->used);
  ++self->hand_overs;
  // Without this reset the same bytes would be appended again.
  sink->used = 0;
}

}  // namespace

// The sink keeps pointers into this object, so buffer is initialised first.
StringSink::StringSink(size_t capacity)
    : buffer(capacity), sink{buffer.data(), buffer.size(), 0, append, this} {}

std::string StringSink::finished() {
  sink_finish(&sink);
  return text;
}

std::string glyphs_of(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    char glyph[3];
    // The call's result is the glyph's length in bytes.
    out.append(glyph, cp437_to_utf8(static_cast<uint8_t>(c), glyph));
  }
  return out;
}
