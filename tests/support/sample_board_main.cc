// Writes the sample board used by `make demo`, with uploads waiting in its
// GAMES area: qfx-sample-board DIR
#include <cstdio>

#include "support/board_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qfx-sample-board DIR\n");
    return 2;
  }
  qfx::board::WriteSampleBoard(argv[1]);
  qfx::board::WriteSampleUploads(argv[1]);
  return 0;
}
