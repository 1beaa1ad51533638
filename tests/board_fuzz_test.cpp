// Random edited positions: generation stays in bounds and within the list
// capacity, captures are a faithful subset, make and take back round-trip.
#include <gtest/gtest.h>

#include <random>

#include "board_test_helpers.h"

using namespace boardtest;

namespace {

constexpr int Room = 2 * MaxMovesPerPosition;  // generous, so an overrun shows as a count, not a crash

std::mt19937 rng(20261222);
int roll(int n) { return testsupport::roll(rng, n); }

void randomEditedPosition(bool queensOnly) { testsupport::randomEditedPositionWithRights(rng, queensOnly); }

struct Stats {
  int positions = 0, maxMoves = 0, consistent = 0, legalMoves = 0;
};

void exercise(Stats& stats) {
  static ScoredMove moves[Room], captures[Room];
  int count = 0, captureCount = 0;
  generateMoves(board, moves, count);
  generateCaptures(board, captures, captureCount);
  ASSERT_LE(count, MaxMovesPerPosition) << boardToFen(board);
  stats.maxMoves = std::max(stats.maxMoves, count);
  ++stats.positions;

  // The captures are exactly the moves that capture or promote, in the same
  // order with the same scores.
  int next = 0;
  for (int i = 0; i < count; ++i) {
    if (!(moves[i].move.bits & (Capture | Promotion))) continue;
    ASSERT_LT(next, captureCount) << boardToFen(board);
    EXPECT_TRUE(moves[i].move == captures[next].move && moves[i].score == captures[next].score)
        << boardToFen(board) << " " << moveToText(moves[i].move);
    ++next;
  }
  EXPECT_EQ(next, captureCount) << boardToFen(board);

  for (int i = 0; i < count; ++i) {
    ASSERT_LT(moves[i].move.from, 64);
    ASSERT_LT(moves[i].move.to, 64);
  }

  const bool clean = boardIsConsistent(board);
  if (clean) ++stats.consistent;
  const Snapshot before = snapshot();
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    const Move m = moves[i].move;
    if (makeMove(board, m, undo)) {
      ++stats.legalMoves;
      if (clean) {
        EXPECT_TRUE(boardIsConsistent(board)) << boardToFen(board) << " after " << moveToText(m);
      }
      inCheck(board, Light);
      inCheck(board, Dark);
      takeBack(board, m, undo);
    }
    if (clean) {
      ASSERT_EQ(snapshot(), before) << boardToFen(board) << " " << moveToText(m);
    }
  }
}

}  // namespace

TEST(BoardFuzz, RandomEditedPositions) {
  Stats stats;
  for (int n = 0; n < 3000; ++n) {
    randomEditedPosition(false);
    exercise(stats);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(stats.consistent, 1000);
  EXPECT_GT(stats.legalMoves, 10000);
}

TEST(BoardFuzz, QueenFloodsStayWithinTheListCapacity) {
  Stats stats;
  for (int n = 0; n < 500; ++n) {
    randomEditedPosition(true);
    exercise(stats);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(stats.maxMoves, 150);
}

// Climbs towards the most moves fifteen queens and a King can have (at most
// 15 x 27 + 8 = 413 by counting each piece's reach on an empty board).
TEST(BoardFuzz, BusiestQueenSetUpFitsTheList) {
  rng.seed(99);
  clearBoard(board);
  board.sideToMove = Light;
  putPiece(board, King, sq("a1"), Light);
  while (board.PieceAr[15] == OffBoard) putPiece(board, Queen, roll(64), Light);
  static ScoredMove moves[Room];
  auto moveCount = [] {
    int count = 0;
    generateMoves(board, moves, count);
    return count;
  };
  int best = moveCount();
  for (int step = 0; step < 4000; ++step) {
    const int from = board.PieceAr[1 + roll(15)];
    const int to = roll(64);
    if (board.piece[to] != Empty) continue;
    clearSquare(board, from);
    putPiece(board, Queen, to, Light);
    const int now = moveCount();
    if (now >= best) {
      best = now;
    } else {
      clearSquare(board, to);
      putPiece(board, Queen, from, Light);
    }
  }
  EXPECT_GT(best, 200);
  EXPECT_LE(best, MaxMovesPerPosition);
  Stats stats;
  exercise(stats);
}

TEST(BoardFuzz, CheckedPerftOverEditedPositions) {
  rng.seed(7);
  for (int n = 0; n < 200; ++n) {
    randomEditedPosition(false);
    const bool clean = boardIsConsistent(board);
    PerftFault fault;
    perftChecked(board, 2, fault);
    if (clean) {
      EXPECT_FALSE(fault.found) << boardToFen(board) << " " << moveToText(fault.move);
    }
  }
}
