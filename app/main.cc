#include "app/run_sequence.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  terminal_open();
  const int status = run(argc, argv);
  terminal_close();
  return status;
}
