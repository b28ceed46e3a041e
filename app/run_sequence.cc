#include "app/run_sequence.h"

#include "app/console.h"
#include "app/messages.h"
#include "platform/standard_output.h"

namespace {

// The run's values that several stages read. They live for the whole process
// and start at zero.
int16_t g_conference_number = 0;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

int16_t parse_conference_number(const char* text) {
  while (is_space(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned so that overflow wraps, as the 32-bit accumulator did.
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10u + static_cast<uint32_t>(*text - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

void show_usage() {
  standard_output_write(
      "Invalid  number  of  arguments  entered.  Correct usage is:\n\n");
  standard_output_write("FYLOX <confnumber>\n\n");
  standard_output_write(
      "where confnumber is the number of conference to be  listed.\n");
  standard_output_write("FYLOX.ARE,  FYLOX.CFG files are also required\n");
  standard_output_write(
      "in the same directory for proper  operation. See  documents\n");
  standard_output_write("for details.\n");
}

int run(int argc, const char* const* argv) {
  show_banner();
  if (argc != 2) {
    show_usage();
    return 1;
  }
  console_set_foreground(kLightBlue);
  console_print("\n\r");
  console_print("\xF0 Fylox v1.1");  // ≡
  console_print("\n\r");

  g_conference_number = parse_conference_number(argv[1]);

  // The input, statistics and report stages follow here. Until they exist no
  // report is written, and a run without reports ends with status 1.
  return 1;
}
