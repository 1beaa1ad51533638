// King position, castling, material ratio and bishop traps.
#include <gtest/gtest.h>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "eval/eval.h"
#include "eval_test_helpers.h"
#include "base/settings.h"

namespace {

using evaltest::SideCase;

class EvalKing : public evaltest::EvalTest {};

TEST_F(EvalKing, PositionShelterAndStorm) {
  const SideCase cases[] = {
      // g1 with f2 g2 h2 against a full army: 80 x 5.
      {"rnbqkbnr/ppppp3/8/8/8/8/5PPP/6K1 w - - 0 1", Middlegame, Light, 400},
      {"rnbqkbnr/ppppp3/8/8/8/6P1/5P1P/6K1 w - - 0 1", Middlegame, Light, 320},  // g3: -16
      {"rnbqkbnr/ppppp3/8/8/8/8/5P1P/6K1 w - - 0 1", Middlegame, Light, 80},     // no g-pawn: -64
      // Black king g8 with its f-pawn on f5: -34, no pieces against it (factor 1).
      {"6k1/6pp/8/5p2/8/8/8/4K3 w - - 0 1", Middlegame, Dark, 80 - 34},
      // The white twin gives -24 on the far file.
      {"4k3/8/8/8/5P2/8/6PP/6K1 w - - 0 1", Middlegame, Light, 80 - 24},
      {"4k3/6p1/8/8/8/8/5P1P/6K1 w - - 0 1", Middlegame, Light, 80 - 48},  // enemy pawn on a near file
      {"4k3/8/8/8/8/8/6PP/6K1 w - - 0 1", Middlegame, Light, 80 - 48},     // far file without pawns
      {"4k3/5p2/8/8/8/8/6PP/6K1 w - - 0 1", Middlegame, Light, 80 - 32},   // far file, enemy pawn
      // Storm: black g-pawn on rank 5 -8, on rank 4 -16, on rank 6 nothing.
      {"4k3/8/8/6p1/8/8/5PPP/6K1 w - - 0 1", Middlegame, Light, 72},
      {"4k3/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", Middlegame, Light, 64},
      {"4k3/8/6p1/8/8/8/5PPP/6K1 w - - 0 1", Middlegame, Light, 80},
      {"6k1/5ppp/8/8/6P1/8/8/4K3 w - - 0 1", Middlegame, Dark, 72},
      {"6k1/5ppp/8/6P1/8/8/8/4K3 w - - 0 1", Middlegame, Dark, 64},
      // Queen side: b1 with a2 b2 and c3 (far file moved one).
      {"4k3/8/8/8/8/2P5/PP6/1K6 w - - 0 1", Middlegame, Light, 40 - 8},
      // Centre: e1 loses 16 for each of the d- and e-files without pawns.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -32},
      {"4k3/8/8/8/8/8/5P2/4K3 w - - 0 1", Middlegame, Light, -32},  // f-file not looked at
      {"4k3/8/8/8/8/8/2P5/3K4 w - - 0 1", Middlegame, Light, -40 - 16},
      // Scaling by the opponent's piece material.
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -32},      // 15000: factor 1
      {"rrr1k3/8/8/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -64},    // 18360: factor 2
      {"r2qk2r/8/8/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -96},    // 27240: factor 3
      // Late-ending table.
      {"4k3/8/8/8/4K3/8/8/8 w - - 0 1", LateEnding, Light, 600 - 32},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Medium, c.gameStage);
    EXPECT_EQ(searchThread.evaluator.evalTerms.kingPosition[c.side], c.expected);
  }
}

TEST_F(EvalKing, CastlingValue) {
  struct Case {
    int rights;
    int gameStage;
    int expected;
  };
  const Case cases[] = {
      {16 | 4 | 8, Opening, 384 - 256},
      {16 | 4 | 8, Middlegame, 384 - 256},
      {16 | 4 | 8, EarlyEnding, 128 - 256},
      {16 | 4 | 8, LateEnding, 0 - 256},
      {1 | 4 | 8, Opening, 128 - 256},
      {15, Middlegame, 0},
      {16 | 32, Opening, 0},
      {2 | 32, EarlyEnding, 128 - 128},
      {0, Opening, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rights);
    ASSERT_TRUE(loadFen(board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    board.castleRights = c.rights;
    searchThread.evaluator.gameStage = c.gameStage;
    searchThread.evaluator.evaluate(board, Fast);
    EXPECT_EQ(searchThread.evaluator.evalDriverValues.castling, c.expected);
  }
}

TEST_F(EvalKing, NewGameMaterialIsTheInitialPositions) {
  searchThread.evaluator.evalTerms.lastPieceMaterial[Light] = searchThread.evaluator.evalTerms.lastPieceMaterial[Dark] =
      0;
  searchThread.evaluator.resetEvalState();
  EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[Light], 39000);
  EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[Dark], 39000);
}

TEST_F(EvalKing, MaterialRatio) {
  struct Case {
    int white;
    int black;
    int expected;
  };
  const Case cases[] = {
      {39 * 1024, 38 * 1024, 64},      {20 * 1024, 15 * 1024, 1280},
      {15 * 1024, 20 * 1024, -1536},   {20 * 1024 + 1023, 20 * 1024, 0},
      {54728, 38 * 1024, 64},          {54728, 54728, 0},
      {0, 0, 0},                       {6120, 0, 64 * 35},
      {20 * 1024, 19 * 1024, 1280},    {20 * 1024, 21 * 1024, -1216},
      {39 * 1024, 0, 64},              {0, 39 * 1024, -2496},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(materialRatioValue(c.white, c.black), c.expected) << c.white << " " << c.black;
  }
  // Through the evaluation: a lone rook each way is not antisymmetric.
  run("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Fast, Middlegame);
  EXPECT_EQ(searchThread.evaluator.evalDriverValues.ratio, 64 * 35);
  run("r3k3/8/8/8/8/8/8/4K3 w - - 0 1", Fast, Middlegame);
  EXPECT_EQ(searchThread.evaluator.evalDriverValues.ratio, -64 * 39);
}

TEST_F(EvalKing, BishopTraps) {
  const SideCase cases[] = {
      {"4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -1536},  // c7 pawn
      {"4k3/B1b5/1p6/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -1536},  // c7 bishop
      {"4k3/B2n4/1p6/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -1536},  // d7 knight hits b6, b8
      {"4k3/B1q5/1p6/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -1536},  // c7 queen hits both
      {"2k5/B7/1p6/8/8/8/1r6/4K3 w - - 0 1", Middlegame, Light, -1536},  // rook b2 and king c8
      {"4k3/B7/1p6/8/8/8/8/4K2n w - - 0 1", Middlegame, Light, 0},       // b8 free
      {"4k3/B1n5/1p6/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, 0},      // c7 knight neither
      {"4k3/B1p5/8/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, 0},        // no b6 pawn
      {"4k3/5b1B/6p1/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, -1536},  // h7, f7 bishop
      {"4k3/8/8/8/8/1P6/b1P5/4K3 b - - 0 1", Middlegame, Dark, -1536},   // a2, c2 pawn
      {"4k3/8/8/8/8/6P1/5P1b/4K3 b - - 0 1", Middlegame, Dark, -1536},   // h2, f2 pawn
      {"4k3/b1P5/1P6/8/8/8/8/4K3 b - - 0 1", Middlegame, Dark, 0},       // a7 is not black's square
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Medium, c.gameStage);
    EXPECT_EQ(searchThread.evaluator.evalTerms.bishopTrap[c.side], c.expected);
  }
}

}  // namespace
