// Leaf-node counts of the legal move tree, plain and with full board checks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"

namespace {

// Counts the legal move sequences of a given length by making and taking back moves recursively.
// Both entry points cap the depth and allocate one buffer that walk shares among its plies. Given
// a PerftFault, walk also checks the board around each move and keeps the first fault while
// counting on.
constexpr int MaxPerftDepth = 32;
// One move list per ply of the walk.
using PerftLists = std::vector<ScoredMove>;

uint64_t walk(Board& board, PerftLists& lists, int depth, int ply, PerftFault* fault) {
  if (depth == 0) return 1;
  // Each ply has its own slice, because the caller's loop still reads its list after the recursion
  // returns. Depth 32 uses slices 0 to 31, since depth 0 returns before this.
  ScoredMove* list = lists.data() + static_cast<size_t>(ply) * MaxMovesPerPosition;
  int count = 0;
  generateMoves(board, list, count);
  uint64_t nodes = 0;
  Position before{};
  if (fault) before = board;
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    const Move move = list[i].move;
    const bool legal = makeMove(board, move, undo);
    if (legal) {
      if (fault && !fault->found && !boardIsConsistent(board)) {
        fault->found = true;
        fault->move = move;
        fault->afterMake = true;
      }
      nodes += walk(board, lists, depth - 1, ply + 1, fault);
      takeBack(board, move, undo);
    }
    // Reached for refused moves too, so a makeMove that returns false must also leave the position
    // unchanged.
    if (fault && !fault->found) {
      if (!(before == board) || !boardIsConsistent(board)) {
        fault->found = true;
        fault->move = move;
        fault->afterMake = false;
      }
    }
  }
  return nodes;
}

}  // namespace

uint64_t perft(Board& board, int depth) {
  if (depth > MaxPerftDepth) depth = MaxPerftDepth;
  PerftLists lists(static_cast<size_t>(MaxPerftDepth) * MaxMovesPerPosition);
#ifdef KELVO_BOARD_CHECKS
  PerftFault fault;
  const uint64_t nodes = walk(board, lists, depth, 0, &fault);
  if (fault.found) {
    std::fprintf(stderr, "perft: board fault %s %s\n", fault.afterMake ? "after making" : "after taking back",
                 moveToText(fault.move).c_str());
    std::abort();
  }
  return nodes;
#else
  return walk(board, lists, depth, 0, nullptr);
#endif
}

uint64_t perftChecked(Board& board, int depth, PerftFault& fault) {
  // A found flag left from an earlier run would switch off the checks in walk.
  fault = PerftFault{};
  if (depth > MaxPerftDepth) depth = MaxPerftDepth;
  PerftLists lists(static_cast<size_t>(MaxPerftDepth) * MaxMovesPerPosition);
  return walk(board, lists, depth, 0, &fault);
}
