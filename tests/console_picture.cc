// fylox-console-picture OUTPUT PROGRAM [ARGUMENT...]
//
// Runs PROGRAM in the current directory on an 80 by 25 pseudo-terminal, as
// on a sysop's terminal, feeds what it sent into the terminal model, and
// writes the screen it left as a code page 437 ANSI file, which a renderer
// of such files (ansilove) turns into the README's picture of a run.
// The picture is only as true as the model: a sequence the model does not
// know fails the tool rather than be left out of the picture.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "tests/child_process.h"
#include "tests/screen.h"

namespace {

// The code page 437 byte that shows `glyph`; '?' for one the PC had not.
// The control bytes are left out: as glyphs they would act in the file.
char cp437_byte(char32_t glyph) {
  for (int byte = 0x20; byte < 0x100; ++byte) {
    if (byte != 0x7F && cp437_code_point(static_cast<uint8_t>(byte)) == glyph) {
      return static_cast<char>(byte);
    }
  }
  return '?';
}

// The select graphic rendition that gives a PC colour pair; the terminal's
// own colours are taken as light grey on black, as a terminal's usually are.
std::string rendition(const Cell& cell) {
  constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC to ANSI
  const int foreground =
      cell.foreground == kDefaultColour ? 7 : cell.foreground;
  const int background =
      cell.background == kDefaultColour ? 0 : cell.background;
  return "\x1b[0;" + std::string(foreground >= 8 ? "1;" : "") +
         std::to_string(30 + kAnsiColour[foreground & 7]) + ";" +
         std::to_string(40 + kAnsiColour[background & 7]) + "m";
}

bool blank(const Cell& cell) {
  return cell.glyph == U' ' &&
         (cell.background == kDefaultColour || cell.background == 0);
}

// The screen as an ANSI file: each row up to its last cell that shows
// something, ending in CR LF, and no empty rows below the last.
std::string ansi_file(const Screen& screen) {
  int rows = screen.height;
  while (rows > 0) {
    bool empty = true;
    for (int c = 0; c < screen.width && empty; ++c) {
      empty = blank(screen_cell(screen, rows - 1, c));
    }
    if (!empty) break;
    --rows;
  }
  std::string out;
  std::string current;
  for (int r = 0; r < rows; ++r) {
    int end = screen.width;
    while (end > 0 && blank(screen_cell(screen, r, end - 1))) --end;
    for (int c = 0; c < end; ++c) {
      const Cell& cell = screen_cell(screen, r, c);
      const std::string wanted = rendition(cell);
      if (wanted != current) out += current = wanted;
      out += cp437_byte(cell.glyph);
    }
    out += "\r\n";
  }
  return out + "\x1b[0m";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: fylox-console-picture OUTPUT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const std::vector<std::string> command(argv + 2, argv + argc);
  const ChildOutcome outcome =
      run_on_terminal(command, 80, 25, StandardOutput::kTerminal);
  if (outcome.exit_code != 0) {
    std::fprintf(stderr, "fylox-console-picture: %s ended with status %d\n",
                 argv[2], outcome.exit_code);
    return 1;
  }
  Screen screen = make_screen(80, 25);
  terminal_model_feed(screen, outcome.terminal);
  if (!screen.errors.empty()) {
    std::fprintf(stderr, "fylox-console-picture: the model does not know: %s\n",
                 screen.errors.c_str());
    return 1;
  }
  FILE* file = std::fopen(argv[1], "wb");
  const std::string text = ansi_file(screen);
  if (file == nullptr ||
      std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
