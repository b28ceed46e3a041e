/*
 * Draws the banner row by row from code page 437 blocks and colour changes, and prints one red
 * line for each kind of file failure. Colours are console state that carries over from one print
 * to the next, so the order of the colour calls matters.
 */
#include "app/messages.h"

#include "app/console.h"
#include "app/version.h"

namespace {

// Code page 437 block characters of the box.
constexpr char kLowerHalf = '\xDC';  // ▄
constexpr char kFullBlock = '\xDB';  // █
constexpr char kUpperHalf = '\xDF';  // ▀

// On an 80-column line this centres the box: 17 + 1 edge + 44 + 1 shadow leaves 17 columns on the
// right.
constexpr int kMargin = 17;
constexpr int kBoxWidth = 44;

// `count` must lie between 0 and kBoxWidth, the room in `text`; 0 prints an empty string.
void print_run(char c, int count) {
  char text[kBoxWidth + 1];
  for (int i = 0; i < count; ++i) text[i] = c;
  text[count] = '\0';
  console_print("%s", text);
}

}  // namespace

void show_banner() {
  console_clear();

  console_set_foreground(kWhite);
  print_run(' ', kMargin);
  print_run(kLowerHalf, kBoxWidth);
  console_print("\n\r");

  print_run(' ', kMargin);
  console_print("%c", kFullBlock);
  console_set_background(kLightGrey);
  print_run(' ', kBoxWidth);
  // Back to black first, since a half block shows the background in its other half.
  console_set_background(kBlack);
  console_set_foreground(kDarkGrey);
  console_print("%c\n\r", kLowerHalf);

  console_set_foreground(kWhite);
  print_run(' ', kMargin);
  console_print("%c", kFullBlock);
  console_set_background(kLightGrey);
  console_set_foreground(kBlack);
  // The title stands in the middle of the box.
  constexpr int kTitleMargin = (kBoxWidth - kProgramVersionLength) / 2;
  // An odd remainder goes to the right: a title of 21 characters gets 11 spaces before it and 12
  // after.
  print_run(' ', kTitleMargin);
  console_print("%s", kProgramVersion);
  print_run(' ', kBoxWidth - kProgramVersionLength - kTitleMargin);
  console_set_background(kBlack);
  console_set_foreground(kDarkGrey);
  console_print("%c\n\r", kFullBlock);

  console_set_foreground(kWhite);
  print_run(' ', kMargin);
  console_print("%c", kUpperHalf);
  console_set_background(kLightGrey);
  print_run(' ', kBoxWidth);
  console_set_background(kBlack);
  console_set_foreground(kDarkGrey);
  console_print("%c\n\r", kFullBlock);

  // Two columns further in, so the 44 blocks end in column 62, counted from 0, right under the
  // side shadow.
  print_run(' ', kMargin + 2);
  print_run(kUpperHalf, kBoxWidth);
  console_print("\n\r");
}

void report_open_error(const char* path) {
  // Red stays set on return, so text printed next is red too until another colour is chosen.
  console_set_foreground(kRed);
  console_print("? Error opening file - %s\n\r", path);
}

void report_read_error(const char* path) {
  console_set_foreground(kRed);
  console_print("? Error reading file - %s\n\r", path);
}

void report_write_error(const char* name) {
  console_set_foreground(kRed);
  console_print("? Error writing file - %s\n\r", name);
}

void report_close_error(const char* name) {
  console_set_foreground(kRed);
  console_print("? Error closing file - %s\n\r", name);
}
