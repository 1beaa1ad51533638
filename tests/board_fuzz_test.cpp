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
  generateMoves(moves, count);
  generateCaptures(captures, captureCount);
  ASSERT_LE(count, MaxMovesPerPosition) << boardToFen();
  stats.maxMoves = std::max(stats.maxMoves, count);
  ++stats.positions;

  // The captures are exactly the moves that capture or promote, in the same
  // order with the same scores.
  int next = 0;
  for (int i = 0; i < count; ++i) {
    if (!(moves[i].move.bits & (Capture | Promotion))) continue;
    ASSERT_LT(next, captureCount) << boardToFen();
    EXPECT_TRUE(moves[i].move == captures[next].move && moves[i].score == captures[next].score)
        << boardToFen() << " " << moveToText(moves[i].move);
    ++next;
  }
  EXPECT_EQ(next, captureCount) << boardToFen();

  for (int i = 0; i < count; ++i) {
    ASSERT_LT(moves[i].move.from, 64);
    ASSERT_LT(moves[i].move.to, 64);
  }

  const bool clean = boardIsConsistent();
  if (clean) ++stats.consistent;
  const Snapshot before = snapshot();
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    const Move m = moves[i].move;
    if (makeMove(m, undo)) {
      ++stats.legalMoves;
      if (clean) {
        EXPECT_TRUE(boardIsConsistent()) << boardToFen() << " after " << moveToText(m);
      }
      inCheck(Light);
      inCheck(Dark);
      takeBack(m, undo);
    }
    if (clean) {
      ASSERT_EQ(snapshot(), before) << boardToFen() << " " << moveToText(m);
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
  clearBoard();
  board.sideToMove = Light;
  putPiece(King, sq("a1"), Light);
  while (board.PieceAr[15] == OffBoard) putPiece(Queen, roll(64), Light);
  static ScoredMove moves[Room];
  auto moveCount = [] {
    int count = 0;
    generateMoves(moves, count);
    return count;
  };
  int best = moveCount();
  for (int step = 0; step < 4000; ++step) {
    const int from = board.PieceAr[1 + roll(15)];
    const int to = roll(64);
    if (board.piece[to] != Empty) continue;
    clearSquare(from);
    putPiece(Queen, to, Light);
    const int now = moveCount();
    if (now >= best) {
      best = now;
    } else {
      clearSquare(to);
      putPiece(Queen, from, Light);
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
    const bool clean = boardIsConsistent();
    PerftFault fault;
    perftChecked(2, fault);
    if (clean) {
      EXPECT_FALSE(fault.found) << boardToFen() << " " << moveToText(fault.move);
    }
  }
}
