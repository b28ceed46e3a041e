/*
 * Keeps a grid of coloured cells with a cursor and changes it under two sets of rules. The
 * console_model functions wrap as soon as the last column is written; terminal_model_feed parses a
 * byte stream into glyphs and escape sequences and puts the wrap off until the next glyph. Both
 * share the same cell writes and scrolling, so a test can drive one screen each way and let
 * screen_difference name the first mismatch. What the terminal side rejects is added to errors,
 * which that comparison leaves out.
 */
#include "tests/screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/cp437.h"

namespace {

// Cells lie row after row: at width 80, row 2, column 5 is index 165. Callers must keep both
// within the screen.
Cell& cell_at(Screen& screen, int row, int column) {
  return screen.cells[static_cast<size_t>(row * screen.width + column)];
}

// On the last row the cursor stays and the picture moves up instead; the column is kept either
// way. The row that opens takes the current colours, not the defaults.
void line_down(Screen& screen) {
  if (screen.row + 1 < screen.height) {
    ++screen.row;
    return;
  }
  for (int r = 1; r < screen.height; ++r) {
    for (int c = 0; c < screen.width; ++c) {
      cell_at(screen, r - 1, c) = cell_at(screen, r, c);
    }
  }
  for (int c = 0; c < screen.width; ++c) {
    cell_at(screen, screen.height - 1, c) =
        Cell{U' ', screen.foreground, screen.background};
  }
}

void put_glyph(Screen& screen, char32_t glyph) {
  cell_at(screen, screen.row, screen.column) =
      Cell{glyph, screen.foreground, screen.background};
}

// ANSI colour order back to PC colour numbers.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Fields act from left to right, so "0;31" resets and then sets the foreground to 4. An empty
// field counts as 0, so no parameters at all, or a trailing semicolon, reset both colours.
void apply_sgr(Screen& screen, const std::string& params) {
  size_t start = 0;
  for (;;) {
    const size_t end = params.find(';', start);
    const std::string field = params.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    const int n = field.empty() ? 0 : std::stoi(field);
    if (n == 0) {
      screen.foreground = screen.background = kDefaultColour;
    } else if (n == 39) {
      screen.foreground = kDefaultColour;
    } else if (n == 49) {
      screen.background = kDefaultColour;
    } else if (n >= 30 && n <= 37) {
      screen.foreground = kPcColour[n - 30];
    } else if (n >= 90 && n <= 97) {
      // 91 gives 8 + kPcColour[1] = 12, the bright form of the 4 that 31 gives.
      screen.foreground = 8 + kPcColour[n - 90];
    } else if (n >= 40 && n <= 47) {
      screen.background = kPcColour[n - 40];
    } else {
      screen.errors += "SGR " + field + "; ";
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void erase_all(Screen& screen) {
  for (Cell& cell : screen.cells) {
    cell = Cell{U' ', screen.foreground, screen.background};
  }
}

// A glyph in the last column leaves the cursor there with wrap_pending set, and only the next
// glyph moves to a new line. Filling the bottom row therefore does not scroll the screen by
// itself.
void terminal_glyph(Screen& screen, char32_t glyph) {
  if (screen.wrap_pending) {
    screen.wrap_pending = false;
    screen.column = 0;
    line_down(screen);
  }
  put_glyph(screen, glyph);
  if (screen.column + 1 < screen.width) {
    ++screen.column;
  } else {
    screen.wrap_pending = true;
  }
}

// CUP: "row;column" counted from 1, either left out (or 0) for 1; a place
// beyond the screen is its last row or column.
bool move_cursor(Screen& screen, const std::string& params) {
  int place[2] = {0, 0};
  int field = 0;
  for (const char c : params) {
    // A field that has reached 10000 takes no further digit, so it cannot overflow; that digit,
    // like a second semicolon, fails the sequence.
    if (c == ';' && field == 0) {
      field = 1;
    } else if (c >= '0' && c <= '9' && place[field] < 10000) {
      place[field] = place[field] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  // "5;10" becomes row 4, column 9, and on 25 rows "99;1" becomes row 24, column 0.
  screen.row = std::min(std::max(place[0], 1), screen.height) - 1;
  screen.column = std::min(std::max(place[1], 1), screen.width) - 1;
  screen.wrap_pending = false;
  return true;
}

// CUF: the cursor `n` columns right (1 when left out), at most to the last.
bool move_forward(Screen& screen, const std::string& params) {
  if (params.size() > 4 ||
      params.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int n = params.empty() ? 1 : std::max(std::stoi(params), 1);
  screen.column = std::min(screen.column + n, screen.width - 1);
  screen.wrap_pending = false;
  return true;
}

// Handles a complete escape sequence (without its ESC).
void terminal_sequence(Screen& screen, const std::string& sequence) {
  if (sequence == "D") {
    screen.wrap_pending = false;
    line_down(screen);
    return;
  }
  // Drops the leading bracket and the final byte: "[31m" gives "31". A one-byte sequence gives an
  // empty string, since substr may start at the very end.
  const std::string params = sequence.substr(1, sequence.size() - 2);
  switch (sequence.back()) {
    case 'm':
      apply_sgr(screen, params);
      return;
    case 'J':
      if (params == "2") {
        erase_all(screen);
        return;
      }
      break;
    case 'H':
      if (move_cursor(screen, params)) return;
      break;
    case 'C':
      if (move_forward(screen, params)) return;
      break;
    case 'K':
      if (params.empty() || params == "0") {
        // Starts at the cursor's own cell, so with a wrap pending the glyph just written in the
        // last column goes too.
        for (int c = screen.column; c < screen.width; ++c) {
          cell_at(screen, screen.row, c) =
              Cell{U' ', screen.foreground, screen.background};
        }
        screen.wrap_pending = false;
        return;
      }
      break;
    case 'h':
    case 'l':
      // Showing or hiding the cursor changes no cell.
      if (params == "?25") return;
      break;
  }
  screen.errors += "ESC " + sequence + "; ";
}

}  // namespace

// A default Screen has a size but no cells, so it must be made here before it is drawn on or read.
Screen make_screen(int width, int height) {
  Screen screen;
  screen.width = width;
  screen.height = height;
  screen.cells.assign(static_cast<size_t>(width * height), Cell{});
  return screen;
}

const Cell& screen_cell(const Screen& screen, int row, int column) {
  return screen.cells[static_cast<size_t>(row * screen.width + column)];
}

std::string screen_row_text(const Screen& screen, int row) {
  std::string text;
  for (int c = 0; c < screen.width; ++c) {
    char utf8[3];
    text.append(utf8, utf8_encode(screen_cell(screen, row, c).glyph, utf8));
  }
  return text;
}

std::string screen_difference(const Screen& expected, const Screen& actual) {
  char text[200];
  if (expected.width != actual.width || expected.height != actual.height) {
    return "screens of different sizes";
  }
  for (int r = 0; r < expected.height; ++r) {
    for (int c = 0; c < expected.width; ++c) {
      const Cell& e = screen_cell(expected, r, c);
      const Cell& a = screen_cell(actual, r, c);
      if (e.glyph != a.glyph || e.foreground != a.foreground ||
          e.background != a.background) {
        std::snprintf(text, sizeof text,
                      "row %d column %d: expected U+%04X fg %d bg %d, got "
                      "U+%04X fg %d bg %d",
                      r, c, static_cast<unsigned>(e.glyph), e.foreground,
                      e.background, static_cast<unsigned>(a.glyph),
                      a.foreground, a.background);
        return text;
      }
    }
  }
  // Cursors count only once all cells agree. After a glyph in the last column they differ: the
  // console model is already at column 0, the terminal model still at the last column.
  if (expected.row != actual.row || expected.column != actual.column) {
    std::snprintf(text, sizeof text,
                  "cursor: expected row %d column %d, got row %d column %d",
                  expected.row, expected.column, actual.row, actual.column);
    return text;
  }
  return "";
}

void console_model_clear(Screen& screen) {
  erase_all(screen);
  screen.row = screen.column = 0;
}

void console_model_set_foreground(Screen& screen, int colour) {
  screen.foreground = colour;
}

void console_model_set_background(Screen& screen, int colour) {
  screen.background = colour;
}

void console_model_write(Screen& screen, std::string_view cp437) {
  for (const char ch : cp437) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (byte) {
      case '\n':
        line_down(screen);
        break;
      case '\r':
        screen.column = 0;
        break;
      case '\a':
        break;
      case '\b':
        if (screen.column > 0) --screen.column;
        break;
      default:
        put_glyph(screen, cp437_code_point(byte));
        if (++screen.column == screen.width) {
          screen.column = 0;
          line_down(screen);
        }
    }
  }
}

void console_model_standard_output(Screen& screen, std::string_view text) {
  for (const char ch : text) {
    if (ch == '\n') {
      console_model_write(screen, "\r\n");
    } else {
      console_model_write(screen, std::string_view(&ch, 1));
    }
  }
}

// Input may be cut anywhere, even inside an escape sequence or a glyph: the unfinished part stays
// in the screen and the next call goes on from it.
void terminal_model_feed(Screen& screen, std::string_view bytes) {
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!screen.pending_sequence.empty()) {
      screen.pending_sequence += ch;
      const std::string& s = screen.pending_sequence;
      // The second byte is judged apart because the bracket itself lies in 0x40 to 0x7E and would
      // end the sequence at once. ESC [ 3 1 m ends at the m.
      const bool done =
          s.size() == 2 ? s[1] != '[' : (byte >= 0x40 && byte <= 0x7E);
      if (done) {
        terminal_sequence(screen, s.substr(1));
        screen.pending_sequence.clear();
      }
      continue;
    }
    if (screen.utf8_remaining > 0) {
      if ((byte & 0xC0) != 0x80) {
        screen.errors += "broken UTF-8; ";
        screen.utf8_remaining = 0;
        continue;
      }
      // Each continuation byte adds six bits: E2 94 80 goes 0x2, 0x94, 0x2500.
      screen.utf8_code_point = (screen.utf8_code_point << 6) | (byte & 0x3F);
      if (--screen.utf8_remaining == 0) {
        terminal_glyph(screen, screen.utf8_code_point);
      }
      continue;
    }
    if (byte >= 0xE0 && byte < 0xF0) {
      screen.utf8_code_point = byte & 0x0F;
      screen.utf8_remaining = 2;
    } else if (byte >= 0xC0 && byte < 0xE0) {
      screen.utf8_code_point = byte & 0x1F;
      screen.utf8_remaining = 1;
    } else if (byte >= 0x80) {
      screen.errors += "unexpected byte >= 0x80; ";
    } else if (byte == 0x1B) {
      screen.pending_sequence = "\x1b";
    } else if (byte == '\r') {
      screen.column = 0;
      screen.wrap_pending = false;
    } else if (byte == '\n') {
      // Without this a newline after a full row would go down twice, here and again when the next
      // glyph wraps.
      screen.wrap_pending = false;
      line_down(screen);
    } else if (byte == '\b') {
      screen.wrap_pending = false;
      if (screen.column > 0) --screen.column;
    } else if (byte == '\a') {
      // The bell shows nothing.
    } else if (byte < 0x20 || byte == 0x7F) {
      screen.errors += "control byte " + std::to_string(byte) + "; ";
    } else {
      terminal_glyph(screen, byte);
    }
  }
}
