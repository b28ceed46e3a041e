/*
 * Turns console calls into a list of operations that tests can compare, print and replay on a
 * screen model. While kRecorder is attached, its callbacks append to g_recorded, and recorder_take
 * hands that list over merged and empties it. The list is one global, so two recordings cannot run
 * side by side.
 */
#include "tests/console_script.h"

#include "console/console.h"
#include "console/messages.h"

#include <cstdio>

namespace {

std::vector<ConsoleOp> g_recorded;

void record_clear() { g_recorded.push_back({OpKind::kClear, 0, ""}); }
void record_foreground(int c) {
  g_recorded.push_back({OpKind::kForeground, c, ""});
}
void record_background(int c) {
  g_recorded.push_back({OpKind::kBackground, c, ""});
}
void record_write(const char* text, size_t length) {
  g_recorded.push_back({OpKind::kText, 0, std::string(text, length)});
}
void record_progress(const char* text, size_t length) {
  g_recorded.push_back({OpKind::kProgress, 0, std::string(text, length)});
}

// The entries go by position. record_write fills two of them, so text arriving through either is
// recorded alike.
constexpr ConsoleDevice kRecorder = {record_clear,      record_foreground,
                                     record_background, record_write,
                                     record_write,      record_progress};

ConsoleOp fg(int c) { return {OpKind::kForeground, c, ""}; }
ConsoleOp text(std::string t) { return {OpKind::kText, 0, std::move(t)}; }

}  // namespace

bool operator==(const ConsoleOp& a, const ConsoleOp& b) {
  return a.kind == b.kind && a.colour == b.colour && a.text == b.text;
}

std::string describe(const std::vector<ConsoleOp>& ops) {
  std::string out;
  for (const ConsoleOp& op : ops) {
    switch (op.kind) {
      case OpKind::kClear:
        out += "clear\n";
        break;
      case OpKind::kForeground:
        out += "foreground " + std::to_string(op.colour) + "\n";
        break;
      case OpKind::kBackground:
        out += "background " + std::to_string(op.colour) + "\n";
        break;
      case OpKind::kText:
      case OpKind::kProgress:
        out += op.kind == OpKind::kText ? "text \"" : "progress \"";
        for (const char c : op.text) {
          // Where char is signed, a byte such as 0xF0 would be widened to a negative int and print
          // as more than two hex digits.
          const auto b = static_cast<unsigned char>(c);
          if (b >= 0x20 && b < 0x7F) {
            out += c;
          } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
          }
        }
        out += "\"\n";
    }
  }
  return out;
}

void PrintTo(const ConsoleOp& op, std::ostream* out) {
  std::string text = describe({op});
  if (!text.empty() && text.back() == '\n') text.pop_back();
  *out << text;
}

// Only neighbouring kText operations join; a progress text or colour change between them keeps
// them apart. Text "a", text "b", progress "1", text "c" gives text "ab", progress "1", text "c".
std::vector<ConsoleOp> merged(const std::vector<ConsoleOp>& ops) {
  std::vector<ConsoleOp> out;
  for (const ConsoleOp& op : ops) {
    if (op.kind == OpKind::kText && !out.empty() &&
        out.back().kind == OpKind::kText) {
      out.back().text += op.text;
    } else {
      out.push_back(op);
    }
  }
  return out;
}

void recorder_attach() {
  g_recorded.clear();
  console_attach(&kRecorder);
}

// The recorder stays attached, so later calls start a new list. Texts on either side of a take are
// not joined.
std::vector<ConsoleOp> recorder_take() {
  std::vector<ConsoleOp> out = merged(g_recorded);
  g_recorded.clear();
  return out;
}

// Discards whatever was recorded before and detaches at the end, so a test that is recording must
// call recorder_attach again afterwards.
std::vector<ConsoleOp> banner_script() {
  g_recorded.clear();
  console_attach(&kRecorder);
  show_banner(0, nullptr);
  std::vector<ConsoleOp> banner = recorder_take();
  console_attach(nullptr);
  return banner;
}

// Merged like the result of recorder_take, so the two compare equal: foreground 9, then a single
// text.
std::vector<ConsoleOp> identification_script() {
  return merged({fg(9), text("\n\r"), text("\xF0 Fylox v1.1"), text("\n\r")});
}

// The last two lines are repeated in command_line_test.cc, so a change of wording has to be made
// there too.
const char kUsageText[] =
    "Invalid  number  of  arguments  entered.  Correct usage is:\n\n"
    "FYLOX <confnumber>\n\n"
    "where confnumber is the number of conference to be  listed.\n"
    "FYLOX.ARE,  FYLOX.CFG files are also required\n"
    "in the same directory for proper  operation. See  documents\n"
    "for details.\n"
    "See 'fylox --help' for --all, --check and --config.\n";

void apply_to_screen(Screen& screen, const std::vector<ConsoleOp>& ops) {
  for (const ConsoleOp& op : ops) {
    switch (op.kind) {
      case OpKind::kClear:
        console_model_clear(screen);
        break;
      case OpKind::kForeground:
        console_model_set_foreground(screen, op.colour);
        break;
      case OpKind::kBackground:
        console_model_set_background(screen, op.colour);
        break;
      // A progress text is written just as plain text is; the kinds differ only in merging and in
      // describe.
      case OpKind::kText:
      case OpKind::kProgress:
        console_model_write(screen, op.text);
    }
  }
}
