#include "tests/console_script.h"

#include "console/console.h"
#include "platform/text/cp437.h"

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

constexpr ConsoleDevice kRecorder = {record_clear,      record_foreground,
                                     record_background, record_write,
                                     record_write,      record_progress};

ConsoleOp fg(int c) { return {OpKind::kForeground, c, ""}; }
ConsoleOp bg(int c) { return {OpKind::kBackground, c, ""}; }
ConsoleOp text(std::string t) { return {OpKind::kText, 0, std::move(t)}; }
std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string run_of(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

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

std::vector<ConsoleOp> recorder_take() {
  std::vector<ConsoleOp> out = merged(g_recorded);
  g_recorded.clear();
  return out;
}

std::vector<ConsoleOp> banner_script() {
  const char lower = '\xDC', full = '\xDB', upper = '\xDF';
  return merged({
      {OpKind::kClear, 0, ""},
      fg(15),
      text(blanks(17) + run_of(lower, 44) + "\n\r"),
      text(blanks(17) + full),
      bg(7),
      text(blanks(44)),
      bg(0),
      fg(8),
      text(std::string(1, lower) + "\n\r"),
      fg(15),
      text(blanks(17) + full),
      bg(7),
      fg(0),
      text(blanks(17) + "Fylox v1.1" + blanks(17)),
      bg(0),
      fg(8),
      text(std::string(1, full) + "\n\r"),
      fg(15),
      text(blanks(17) + upper),
      bg(7),
      text(blanks(44)),
      bg(0),
      fg(8),
      text(std::string(1, full) + "\n\r"),
      text(blanks(19) + run_of(upper, 44) + "\n\r"),
  });
}

std::vector<ConsoleOp> identification_script() {
  return merged({fg(9), text("\n\r"), text("\xF0 Fylox v1.1"), text("\n\r")});
}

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
      case OpKind::kText:
      case OpKind::kProgress:
        console_model_write(screen, op.text);
    }
  }
}

std::string plain_log(const std::vector<ConsoleOp>& ops) {
  std::string out;
  bool after_line_feed = false;
  for (const ConsoleOp& op : ops) {
    if (op.kind != OpKind::kText) continue;
    for (const char c : op.text) {
      const bool follows_line_feed = after_line_feed;
      after_line_feed = c == '\n';
      if (c == '\n') {
        out += '\n';
      } else if (c == '\r') {
        if (!follows_line_feed) out += '\n';
      } else if (c != '\a' && c != '\b') {
        char utf8[3];
        out.append(utf8, cp437_to_utf8(static_cast<unsigned char>(c), utf8));
      }
    }
  }
  return out;
}
