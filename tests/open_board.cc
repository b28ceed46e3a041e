#include "tests/open_board.h"

#include "console/console.h"
#include "input/input_files.h"

OpenBoard::OpenBoard(const BoardFiles& board) : run(std::make_unique<Run>()) {
  const std::string program = lay_out_board(directory.path, board);
  recorder_attach();
  status = open_inputs(&run->files, program.c_str());
  console = recorder_take();
}

OpenBoard::~OpenBoard() {
  close_inputs(&run->files);
  console_attach(nullptr);
}
