#include "app/command_line.h"
#include "console/messages.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  process_start();
  // Before anything is drawn or written, so that ending the program at any
  // moment resets the terminal and removes an unfinished report.
  interrupt_handlers_install();
  prepare_interrupted_line();
  terminal_open();
  const int status = run(argc, argv);
  terminal_close();
  return status;
}
