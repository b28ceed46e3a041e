/*
 * Lays out a board and opens its inputs, then shows any failure into the recorder as a separate
 * step.
 */
#include "tests/open_board.h"

#include "app/input_failures.h"
#include "console/console.h"
#include "gtest/gtest.h"
#include "input/input_files.h"

OpenBoard::OpenBoard(const BoardFiles& board) : run(std::make_unique<Run>()) {
  const std::string program = lay_out_board(directory.path, board);
  // Attached before open_inputs, so that the first take can check that it showed nothing.
  recorder_attach();
  failure = open_inputs(&run->files, program.c_str());
  // The stage only says what happened; the listing and the check show it.
  EXPECT_EQ(recorder_take(), std::vector<ConsoleOp>{}) << "open_inputs showed";
  show_input_failure(run->files, failure);
  status = failure.fault == InputFault::kNone ? 0 : 1;
  console = recorder_take();
}

OpenBoard::~OpenBoard() {
  close_inputs(&run->files);
  console_attach(nullptr);
}
