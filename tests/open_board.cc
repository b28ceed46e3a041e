#include "tests/open_board.h"

#include "app/console.h"
#include "input/input_files.h"
#include "stats/area_table.h"

OpenBoard::OpenBoard(const BoardFiles& board) {
  g_run_files = RunFiles{};
  area_table_reset();
  const std::string program = lay_out_board(directory.path, board);
  recorder_attach();
  status = open_inputs(program.c_str());
  console = recorder_take();
}

OpenBoard::~OpenBoard() {
  close_inputs();
  console_attach(nullptr);
}
