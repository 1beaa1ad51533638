// The attack test against the plain walk of every listed piece's moves, on
// the perft positions and on random edited positions (missing or doubled
// kings, captured list entries, the target square of a missing king).
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "board/attackers.h"
#include "board/board.h"
#include "game_board.h"
#include "support.h"

namespace {

// The reference: each listed piece walks its moves until it meets the target.
bool walkedAttack(int square, int bySide) {
  const int begin = bySide == Light ? board.lightBegin : board.darkBegin;
  const int end = bySide == Light ? board.darkBegin : board.rangeEnd;
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    const int kind = board.piece[s];
    if (kind == Empty) continue;
    if (kind == Pawn) {
      const int towardsA = bySide == Light ? s - 9 : s + 7;
      const int towardsH = bySide == Light ? s - 7 : s + 9;
      if (fileOf(s) != 0 && towardsA == square) return true;
      if (fileOf(s) != 7 && towardsH == square) return true;
      continue;
    }
    for (int i = 0; i < StepCount[kind]; ++i) {
      const int d = StepOffsets[kind][i];
      for (int t = stepFrom(s, d); t >= 0; t = stepFrom(t, d)) {
        if (t == square) return true;
        if (!SlidingKind[kind] || board.piece[t] != Empty) break;
      }
    }
  }
  return false;
}

struct Tally {
  long checks = 0, attacked = 0, mismatches = 0;
};

void compareAllSquares(Tally& tally) {
  for (int side = Light; side <= Dark; ++side)
    for (int square = 0; square <= OffBoard; ++square) {
      const bool expected = walkedAttack(square, side);
      ++tally.checks;
      if (expected) ++tally.attacked;
      if (isAttacked(board, square, side) != expected) {
        ++tally.mismatches;
        ADD_FAILURE() << boardToFen(board) << " square " << square << " by " << side;
      }
    }
}

// Compares in every position of the pseudo-legal tree, legal or not.
void compareTree(int depth, Tally& tally) {
  testsupport::walkTree(depth, [&tally] {
    compareAllSquares(tally);
    return tally.mismatches == 0;
  });
}

// The reference verdict of a move other than castling on a consistent
// board: the move carried out on the square arrays and lists by hand, then
// the walk from the listed pieces of the other side onto the mover's king.
bool walkedLegal(Move m) {
  const Position before = board;
  const int mover = board.sideToMove;
  const int victim = (m.bits & EnPassant) ? (mover == Light ? m.to + 8 : m.to - 8) : m.to;
  if (board.piece[victim] != Empty) {
    board.PieceAr[board.PieceArIndex[victim]] = OffBoard;
    board.color[victim] = board.piece[victim] = Empty;
    board.PieceArIndex[victim] = -1;
  }
  const int p = board.PieceArIndex[m.from];
  board.color[m.to] = mover;
  board.piece[m.to] = (m.bits & Promotion) ? m.promote : board.piece[m.from];
  board.PieceAr[p] = m.to;
  board.PieceArIndex[m.to] = p;
  board.color[m.from] = board.piece[m.from] = Empty;
  board.PieceArIndex[m.from] = -1;
  const bool legal = !walkedAttack(board.PieceAr[mover == Light ? board.lightBegin : board.darkBegin], mover ^ 1);
  static_cast<Position&>(board) = before;
  return legal;
}

// Every pseudo-legal move made with the side's check state known gives the
// verdict of the full test and the same position; on a consistent board both
// give the verdict of the walk.
void compareLegality(int depth, long& moves, long& mismatches) {
  ScoredMove list[2 * MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  const bool checked = inCheck(board, board.sideToMove);
  const bool consistent = boardIsConsistent(board) && makeTakeBackRestores(board);
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    UndoRecord full, known;
    const bool legal = makeMove(board, m, full);
    if (legal) takeBack(board, m, full);
    if (consistent && !(m.bits & Castle) && walkedLegal(m) != legal) {
      ++mismatches;
      ADD_FAILURE() << "walk: " << boardToFen(board) << " " << moveToText(m);
    }
    const bool fast = makeMove(board, m, known, checked);
    ++moves;
    if (fast != legal) {
      ++mismatches;
      ADD_FAILURE() << boardToFen(board) << " " << moveToText(m);
    }
    if (!fast) continue;
    if (depth > 1 && mismatches == 0) compareLegality(depth - 1, moves, mismatches);
    takeBack(board, m, known);
  }
}

}  // namespace

TEST(BoardAttack, KnownCheckStateGivesTheFullLegalityVerdict) {
  long moves = 0, mismatches = 0;
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen));
    compareLegality(3, moves, mismatches);
  }
  std::mt19937 rng(8128);
  auto roll = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Edited positions with at most one king a side first; then doubled kings,
  // whose capture takes the fast test out of play for good.
  for (int n = 0; n < 1800 && mismatches == 0; ++n) {
    resetBoard(board);
    clearBoard(board);
    const int pieces = roll(40);
    bool hasKing[2] = {false, false};
    for (int i = 0; i < pieces; ++i) {
      const int kind = roll(6), colour = roll(2);
      if (kind == King && hasKing[colour] && n < 1500) continue;
      hasKing[colour] = hasKing[colour] || kind == King;
      putPiece(board, kind, roll(64), colour);
    }
    board.sideToMove = roll(2);
    compareLegality(2, moves, mismatches);
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(moves, 100000);
}

TEST(BoardAttack, MatchesThePieceWalkInThePerftTrees) {
  Tally tally;
  int positions = 0;
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen));
    compareTree(2, tally);
    ++positions;
  }
  EXPECT_GE(positions, 5);
  EXPECT_EQ(tally.mismatches, 0);
  EXPECT_GT(tally.attacked, tally.checks / 10);
}

TEST(BoardAttack, MatchesThePieceWalkInEditedPositions) {
  std::mt19937 rng(5150);
  Tally tally;
  for (int n = 0; n < 600; ++n) {
    testsupport::randomEditedPosition(rng);
    compareTree(2, tally);
    if (tally.mismatches > 0) break;
  }
  EXPECT_EQ(tally.mismatches, 0);
  EXPECT_GT(tally.attacked, tally.checks / 10);
}

namespace {

// In every position in check: a move the check answers rule out (a castling,
// a King step off its squares, another move off theirs but en passant) is
// refused by the make.
void checkRuledOut(int depth, long& ruledOut, long& wrong) {
  testsupport::walkTree(depth, [&] {
    if (!inCheck(board, board.sideToMove)) return true;
    const CheckAnswers answers = checkAnswers(board);
    ScoredMove moves[MaxMovesPerPosition + 1];
    int count = 0;
    generateMoves(board, moves, count);
    for (int i = 0; i < count; ++i) {
      const Move m = moves[i].move;
      if (answers.mayAnswer(m)) continue;
      ++ruledOut;
      UndoRecord undo;
      if (makeMove(board, m, undo)) {
        ++wrong;
        ADD_FAILURE() << boardToFen(board) << " " << moveToText(m) << " answers the check";
        takeBack(board, m, undo);
      }
    }
    return true;
  });
}

}  // namespace

TEST(BoardAttack, CheckAnswersRuleOutOnlyIllegalMoves) {
  long ruledOut = 0, wrong = 0;
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen));
    checkRuledOut(3, ruledOut, wrong);
  }
  std::mt19937 rng(6174);
  for (int n = 0; n < 1500 && wrong == 0; ++n) {
    testsupport::randomEditedPosition(rng);
    checkRuledOut(2, ruledOut, wrong);
  }
  resetBoard(board);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(ruledOut, 10000);
}

namespace {

// Every move of the tree below the board, to depth plies: the quick check
// test, where it answers, against making the move and looking.
void compareCheckTest(int depth, int& answered, int& checks, int& mismatches) {
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    const int quick = givesCheckQuick(board, m);
    UndoRecord undo;
    if (!makeMove(board, m, undo)) continue;
    const bool checking = inCheck(board, board.sideToMove);
    if (quick >= 0) {
      ++answered;
      checks += checking;
      if (quick != static_cast<int>(checking)) {
        ++mismatches;
        ADD_FAILURE() << "move " << int(m.from) << "-" << int(m.to) << " quick " << quick;
      }
    }
    if (depth > 1) compareCheckTest(depth - 1, answered, checks, mismatches);
    takeBack(board, m, undo);
  }
}

}  // namespace

TEST(BoardAttack, QuickCheckTestMatchesMakingTheMove) {
  int answered = 0, checks = 0, mismatches = 0;
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen));
    compareCheckTest(3, answered, checks, mismatches);
  }
  // Discovered checks, a pawn's check, a slider's line opened by the mover itself.
  for (const char* fen : {"4k3/8/8/4N3/8/8/8/4RK2 w - - 0 1", "4k3/8/3P4/8/8/8/8/4K3 w - - 0 1",
                          "k7/8/8/8/8/2B5/8/K5Q1 w - - 0 1", "4k3/4r3/8/8/4B3/8/8/4K3 b - - 0 1"}) {
    ASSERT_TRUE(loadFen(board, fen));
    compareCheckTest(2, answered, checks, mismatches);
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(checks, 1000);
  EXPECT_GT(answered, 100000);
}
