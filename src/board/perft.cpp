// Leaf-node counts of the legal move tree, plain and with full board checks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"

namespace {

// Counts leaves by making each generated move on the shared board, recursing, and taking it back.
// Given a PerftFault, the walk also checks the board after each make and each return, and keeps
// the first fault it meets.
constexpr int MaxPerftDepth = 32;
// One list per ply, so a deeper call cannot overwrite the moves its caller is still looping over.
// Depth 32 uses plies 0 to 31, which is why callers clamp the depth.
ScoredMove perftLists[MaxPerftDepth][MaxMovesPerPosition];

uint64_t walk(int depth, int ply, PerftFault* fault) {
  if (depth == 0) return 1;
  ScoredMove* list = perftLists[ply];
  int count = 0;
  generateMoves(list, count);
  uint64_t nodes = 0;
  Position before{};
  if (fault) before = board;
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    const Move move = list[i].move;
    const bool legal = makeMove(move, undo);
    if (legal) {
      if (fault && !fault->found && !boardIsConsistent()) {
        fault->found = true;
        fault->move = move;
        fault->afterMake = true;
      }
      nodes += walk(depth - 1, ply + 1, fault);
      takeBack(move, undo);
    }
    // Refused moves are checked here too, since a failed makeMove must also leave the board
    // unchanged. Faults deeper in the tree are recorded before this point.
    if (fault && !fault->found) {
      if (!(before == board) || !boardIsConsistent()) {
        fault->found = true;
        fault->move = move;
        fault->afterMake = false;
      }
    }
  }
  return nodes;
}

}  // namespace

uint64_t perft(int depth) {
  if (depth > MaxPerftDepth) depth = MaxPerftDepth;
#ifdef KELVO_BOARD_CHECKS
  PerftFault fault;
  const uint64_t nodes = walk(depth, 0, &fault);
  if (fault.found) {
    std::fprintf(stderr, "perft: board fault %s %s\n", fault.afterMake ? "after making" : "after taking back",
                 moveToText(fault.move).c_str());
    std::abort();
  }
  return nodes;
#else
  return walk(depth, 0, nullptr);
#endif
}

uint64_t perftChecked(int depth, PerftFault& fault) {
  fault = PerftFault{};
  if (depth > MaxPerftDepth) depth = MaxPerftDepth;
  return walk(depth, 0, &fault);
}
