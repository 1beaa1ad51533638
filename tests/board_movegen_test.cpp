// Generation order, scores and the capture generator.
#include <gtest/gtest.h>

#include <algorithm>

#include "board_test_helpers.h"

using namespace boardtest;

using BoardMoveGen = BoardTest;

// Loads small positions and compares the generator's list with fixed orders, flag bits and scores,
// then checks the capture generator against the same lists. A test that loads no position works on
// the initial one, which the fixture leaves on the shared board. Squares count from a8 = 0 along
// the ranks to h1 = 63, so e2 is 52. Order matters as much as content here: several checks pick
// moves by index or from the end of the list, so a reordered generator fails them even when its
// moves are right.
TEST_F(BoardMoveGen, InitialOrderAndScores) {
  const std::vector<ScoredMove> moves = allMoves();
  const std::vector<std::string> expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4",
                                             "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4",
                                             "g2g3", "g2g4", "h2h3", "h2h4"};
  EXPECT_EQ(moveTexts(moves), expected);
  for (const ScoredMove& m : moves) {
    EXPECT_EQ(m.score, 0);
    EXPECT_EQ(m.move.promote, NoPromotion);
  }
  // Indices follow the expected list above: 5 is a2a4, 4 is a2a3 and 0 is b1a3. A double push
  // carries both flags, 8 + 16 = 24, and a quiet piece move carries none.
  EXPECT_EQ(moves[5].move.bits, PawnMove | DoublePush);
  EXPECT_EQ(moves[4].move.bits, PawnMove);
  EXPECT_EQ(moves[0].move.bits, 0);
  EXPECT_EQ(moves[13].move.raw(), 0x18ff2434u);  // e2e4: from 52, to 36, no promotion, bits 24
  EXPECT_TRUE(captureMoves().empty());
}

// The table is indexed by from square, then to square. Only g1f3 gets an entry, so g1h3, next in
// the list, must still score 0.
TEST_F(BoardMoveGen, QuietScoresComeFromHistory) {
  static HistoryTable history = {};
  history[sq("g1")][sq("f3")] = 77;
  ScoredMove moves[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, moves, count, &history);
  EXPECT_EQ(moves[2].score, 77);
  EXPECT_EQ(moves[3].score, 0);
  EXPECT_EQ(allMoves()[2].score, 0) << "without a table quiet moves score 0";
}

// Captures come before the push, hence the target order a8, c8, b8; within a target the pieces run
// from Queen down to Knight.
TEST_F(BoardMoveGen, PromotionExpansionOrder) {
  ASSERT_TRUE(loadFen(board, "n1r4k/1P6/8/8/8/8/8/K7 w - - 0 1"));
  std::vector<ScoredMove> pawnMoves;
  for (const ScoredMove& m : allMoves())
    if (m.move.from == sq("b7")) pawnMoves.push_back(m);
  ASSERT_EQ(pawnMoves.size(), 12u);
  const int kinds[4] = {Queen, Rook, Bishop, Knight};
  const char* targets[3] = {"a8", "c8", "b8"};
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 4; ++k) {
      const ScoredMove& m = pawnMoves[static_cast<size_t>(t * 4 + k)];
      EXPECT_EQ(m.move.to, sq(targets[t]));
      EXPECT_EQ(m.move.promote, kinds[k]);
      // A capturing promotion is 32 + 16 + 1 = 49; the push to b8 lacks the capture bit, leaving
      // 48.
      EXPECT_EQ(m.move.bits, t < 2 ? 49 : 48);
      // The score depends on the new piece alone, from 1000040 for a Queen to 1000010 for a
      // Knight, so taking on a8 adds nothing over pushing to b8.
      EXPECT_EQ(m.score, 1000040 - 10 * k);
    }
  // The capture generator lists the same twelve, in the same order.
  std::vector<ScoredMove> captures = captureMoves();
  ASSERT_EQ(captures.size(), 12u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(captures[i].move, pawnMoves[i].move);
}

// Nothing can be taken here, yet the pushes to b1 are listed, one for each promotion piece. The
// King's quiet moves must stay out, which the count of 4 checks.
TEST_F(BoardMoveGen, DarkPromotionPushInCaptureGenerator) {
  ASSERT_TRUE(loadFen(board, "k7/8/8/8/8/8/1p6/7K b - - 0 1"));
  const std::vector<ScoredMove> captures = captureMoves();
  ASSERT_EQ(captures.size(), 4u);
  for (const ScoredMove& m : captures) {
    EXPECT_EQ(m.move.to, sq("b1"));
    EXPECT_EQ(m.move.bits, 48);
  }
}

// Ordinary captures here fit 1000000 + 10 * victim - attacker, with pieces numbered from pawn 0 to
// king 5: queen takes pawn gives 1000000 + 0 - 4 = 999996. En passant stands apart at 1000060.
TEST_F(BoardMoveGen, CaptureScores) {
  struct Case {
    const char* fen;
    const char* move;
    int bits;
    int score;
  };
  const Case cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 21, 1000060},    // en passant
      {"4k3/8/3q4/4P3/8/8/8/4K3 w - - 0 1", "e5d6", 17, 1000040},    // pawn takes queen
      {"4k3/7p/8/8/7Q/8/8/4K3 w - - 0 1", "h4h7", 1, 999996},        // queen takes pawn
      {"8/8/8/8/8/2k5/3P4/4K3 b - - 0 1", "c3d2", 1, 999995},        // king takes pawn
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d1", 0, 0},              // quiet king move
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    Move m;
    ASSERT_TRUE(findMove(c.move, m)) << c.fen;
    // Starts at -1 because 0 is a real score, that of the quiet king move; a move absent from the
    // list then fails the check.
    int score = -1;
    for (const ScoredMove& e : allMoves())
      if (e.move == m) score = e.score;
    EXPECT_EQ(m.bits, c.bits) << c.fen;
    EXPECT_EQ(score, c.score) << c.fen;
  }
}

TEST_F(BoardMoveGen, CastlingListedOnlyWithEmptySquares) {
  // Bishop still on f1: no king-side castling; the queen side is free.
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1"));
  std::vector<std::string> texts = moveTexts(allMoves());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "e1g1"), 0);
  ASSERT_EQ(std::count(texts.begin(), texts.end(), "e1c1"), 1);
  // With f1 attacked the move is listed (make refuses it), king side before queen side, after all others.
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/6b1/R3K2R w KQ - 0 1"));
  const std::vector<ScoredMove> moves = allMoves();
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moveToText(moves[moves.size() - 2].move), "e1g1");
  EXPECT_EQ(moveToText(moves.back().move), "e1c1");
  EXPECT_EQ(moves.back().move.bits, Castle);
}

TEST_F(BoardMoveGen, EnPassantComesLastFromBothSides) {
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1"));
  const std::vector<ScoredMove> moves = allMoves();
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moveToText(moves[moves.size() - 2].move), "d4e3");
  EXPECT_EQ(moveToText(moves.back().move), "f4e3");
  // 16 for the pawn, 4 for en passant and 1 for the capture.
  EXPECT_EQ(moves.back().move.bits, 21);
  const std::vector<ScoredMove> captures = captureMoves();
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_EQ(captures[0].move, moves[moves.size() - 2].move);
}
