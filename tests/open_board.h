#ifndef FYLOX_TESTS_OPEN_BOARD_H_
#define FYLOX_TESTS_OPEN_BOARD_H_

#include <memory>
#include <string>
#include <vector>

#include "app/listing.h"
#include "tests/board_files.h"
#include "tests/console_script.h"

/// A board laid out in a temporary directory and opened as a run opens its
/// inputs, into a fresh run record, with the console recorded, so one stage
/// at a time can be tested: open_inputs must show nothing, and `console` is
/// what the program shows of its result. The inputs are closed at the end.
struct OpenBoard {
  explicit OpenBoard(const BoardFiles& board);
  ~OpenBoard();
  TempDirectory directory;
  std::unique_ptr<Run> run;
  InputFailure failure;            // what open_inputs returned
  int status;                      // 1 when it failed, as the program exits
  std::vector<ConsoleOp> console;  // what the program shows of it
};

#endif  // FYLOX_TESTS_OPEN_BOARD_H_
