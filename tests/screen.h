#ifndef FYLOX_TESTS_SCREEN_H_
#define FYLOX_TESTS_SCREEN_H_

#include <string>
#include <string_view>
#include <vector>

/// A model of a colour text screen, for tests that check what the program
/// draws cell by cell. It can be driven two ways:
///  - with the PC console's own semantics (what the program means to show),
///  - as a terminal fed with the bytes the program sends (what it shows).
/// Two screens that agree cell by cell show the same picture.

/// Colour of a cell that still has the terminal's own default colour.
constexpr int kDefaultColour = -1;

struct Cell {
  char32_t glyph = U' ';
  int foreground = kDefaultColour;
  int background = kDefaultColour;
};

struct Screen {
  int width = 80;
  int height = 25;
  std::vector<Cell> cells;
  int row = 0;
  int column = 0;
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool wrap_pending = false;  // terminal semantics only
  std::string errors;         // sequences the terminal model does not know
  // Terminal parser state, kept between feeds.
  std::string pending_sequence;
  char32_t utf8_code_point = 0;
  int utf8_remaining = 0;
};

Screen make_screen(int width = 80, int height = 25);

const Cell& screen_cell(const Screen& screen, int row, int column);

/// The glyphs of one row as UTF-8, trailing blanks kept.
std::string screen_row_text(const Screen& screen, int row);

/// The first cell where the two screens differ (glyph, foreground or
/// background) or where their cursors differ, described; empty when equal.
std::string screen_difference(const Screen& expected, const Screen& actual);

// The PC console: code page 437 bytes, LF down in the same column, writing
// the last column moves to the next line at once.
void console_model_clear(Screen& screen);
void console_model_set_foreground(Screen& screen, int colour);
void console_model_set_background(Screen& screen, int colour);
void console_model_write(Screen& screen, std::string_view cp437);
/// Standard output shown on the PC screen: each "\n" arrives as CR LF.
void console_model_standard_output(Screen& screen, std::string_view text);

/// A terminal (xterm-like) receiving `bytes`: UTF-8 text, CR, LF, BS, BEL,
/// IND, and the CSI sequences for colours, erasing the screen or the rest of
/// a line, placing the cursor or moving it right, and showing or hiding it.
/// Anything else is noted in `errors`.
void terminal_model_feed(Screen& screen, std::string_view bytes);

#endif  // FYLOX_TESTS_SCREEN_H_
