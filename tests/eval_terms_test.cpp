// Piece and pawn terms through the real evaluation pass.
#include <gtest/gtest.h>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "eval/eval.h"
#include "eval_test_helpers.h"
#include "base/settings.h"

namespace {

using evaltest::SideCase;

class EvalPawns : public evaltest::EvalTest {};

TEST_F(EvalPawns, StructureValues) {
  const SideCase cases[] = {
      // Lone e4 pawn: table 48, isolated -152, passed rank 4 +480.
      {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", Middlegame, Light, 376},
      // The same in the late ending: table 80.
      {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", LateEnding, Light, 408},
      // Lone passers on entries that differ between b and g, d and e.
      {"4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, 24 - 152 + 1200},
      {"4k3/8/6P1/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, 20 - 152 + 1200},
      {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", Middlegame, Light, 64 - 152 + 640},
      {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", Middlegame, Light, 48 - 152 + 640},
      {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", Middlegame, Dark, 60 - 152 + 1440},
      {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", LateEnding, Dark, 2500 - 152 + 1440},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", LateEnding, Dark, 2048 - 152 + 1440},
      {"4k3/8/8/8/8/8/6P1/4K3 w - - 0 1", LateEnding, Light, -512 - 152 + 80},
      // e3 doubled (48 - 80 - 152 + 160), e2 not (-60 - 152 + 80).
      {"4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", Middlegame, Light, -156},
      // a2 isolated (no b-pawn, the guard file never helps), not passed: 5 - 152.
      {"4k3/1p6/8/8/8/8/P7/4K3 w - - 0 1", Middlegame, Light, -147},
      // c2 backward (5 - 64 + 80), d4 supported and passed (64 + 480).
      {"4k3/8/8/8/3P4/8/2P5/4K3 w - - 0 1", Middlegame, Light, 565},
      // Black pawn on e2: mirrored table 120, isolated, passed on its seventh rank 1440.
      {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", Middlegame, Dark, 1408},
      // h5 isolated and not passed: the g6 pawn stands ahead on the file beside it.
      {"4k3/8/6p1/7P/8/8/8/4K3 w - - 0 1", Middlegame, Light, -152},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Medium, c.gameStage);
    EXPECT_EQ(searchThread.evaluator.evalTerms.pawnStructure[c.side], c.expected);
  }
}

TEST_F(EvalPawns, MaterialOfFullArmies) {
  run("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Fast, Opening);
  for (int side = Light; side <= Dark; ++side) {
    EXPECT_EQ(searchThread.evaluator.evalTerms.pieceMaterial[side], 44728);
    EXPECT_EQ(searchThread.evaluator.evalTerms.pawnMaterial[side], 10000);
    EXPECT_EQ(searchThread.evaluator.evalTerms.totalMaterial[side], 54728);
    EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[side], 44728);
    EXPECT_EQ(searchThread.evaluator.evalTerms.knightSquares[side], -600);  // b1 and g1 read -300
    EXPECT_EQ(searchThread.evaluator.evalTerms.bishopSquares[side], -400);  // c1 and f1 read -200
  }
}

class EvalPieces : public evaltest::EvalTest {};

TEST_F(EvalPieces, RookPair) {
  const SideCase cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", Middlegame, Light, 64},     // second rook, same row
      {"4k3/8/8/8/8/8/8/R2QK2R w - - 0 1", Middlegame, Light, 128},   // queen on the row adds 64
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", Middlegame, Light, 64},     // same file, pieces between ignored
      {"4k3/8/8/8/8/8/8/3QK2R w - - 0 1", Middlegame, Light, 0},      // one rook: no pair
      {"r3k2r/8/8/8/8/8/8/4K3 b - - 0 1", Middlegame, Dark, 64},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Fast, c.gameStage);
    EXPECT_EQ(searchThread.evaluator.evalTerms.rookPair[c.side], c.expected);
  }
}

TEST_F(EvalPieces, SoloQueenAndTwoBishops) {
  struct Case {
    const char* fen;
    int gameStage;
    int soloQueen;
    int twoBishopsWhite;
  };
  const Case cases[] = {
      {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", Middlegame, 0, 0},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", Middlegame, 1536, 0},
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", Middlegame, -1536, 0},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", Opening, 0, 32},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", Middlegame, 0, 32},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", EarlyEnding, 0, 128},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", LateEnding, 0, 256},
      {"4k3/8/8/8/8/8/1B6/2B1KB2 w - - 0 1", LateEnding, 0, 256},  // three as two
      {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", LateEnding, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Fast, c.gameStage);
    EXPECT_EQ(searchThread.evaluator.evalTerms.soloQueen, c.soloQueen);
    EXPECT_EQ(searchThread.evaluator.evalTerms.twoBishops[Light], c.twoBishopsWhite);
  }
}

TEST_F(EvalPieces, Outposts) {
  struct Case {
    const char* fen;
    int side;
    int knight;
    int bishop;
  };
  const Case cases[] = {
      {"4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", Light, 128, 0},
      {"4k3/4p3/8/3N4/2P5/8/8/4K3 w - - 0 1", Light, 0, 0},    // e7 pawn can reach it
      {"4k3/8/8/3Np3/2P5/8/8/4K3 w - - 0 1", Light, 128, 0},   // e5 pawn never can
      {"4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", Light, 0, 0},        // not guarded
      {"4k3/8/8/8/8/3N4/2P5/4K3 w - - 0 1", Light, 64, 0},     // third rank
      {"4k3/8/8/3B4/4P3/8/8/4K3 w - - 0 1", Light, 0, 64},
      {"k7/8/3N4/4P3/8/8/8/4K3 w - - 0 1", Light, 128, 0},    // sixth rank, guard on e5
      {"4k3/3N4/4P3/8/8/8/8/4K3 w - - 0 1", Light, 64, 0},     // seventh rank
      {"4k3/8/8/2p5/3n4/8/8/4K3 b - - 0 1", Dark, 128, 0},
      {"4k3/8/8/2p5/3n4/8/4P3/4K3 b - - 0 1", Dark, 0, 0},     // e2 pawn can reach it
      {"4k3/8/4p3/3b4/8/8/8/4K3 b - - 0 1", Dark, 0, 32},      // rank 5: the far value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Medium, Middlegame);
    EXPECT_EQ(searchThread.evaluator.evalTerms.knightOutposts[c.side], c.knight);
    EXPECT_EQ(searchThread.evaluator.evalTerms.bishopOutposts[c.side], c.bishop);
  }
}

TEST_F(EvalPieces, RookFiles) {
  const SideCase cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Middlegame, Light, 160},          // open file
      {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", Middlegame, Light, 80},          // half open
      {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", Middlegame, Light, 0},           // own pawn
      {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", Middlegame, Light, 160 + 152},    // seventh rank
      {"4k3/Rp6/8/8/8/8/P7/4K3 w - - 0 1", Middlegame, Light, 152},        // own pawn, seventh
      {"4k3/8/8/8/8/8/r7/4K3 b - - 0 1", Middlegame, Dark, 160 + 152},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Medium, c.gameStage);
    EXPECT_EQ(searchThread.evaluator.evalTerms.rookFiles[c.side], c.expected);
  }
}

TEST_F(EvalPieces, DevelopmentOnlyInTheOpening) {
  const char* fen = "rnbqkb1r/pppppppp/5n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R w KQkq - 0 1";
  run(fen, Medium, Opening);
  EXPECT_EQ(searchThread.evaluator.evalTerms.development[Light], 256);
  EXPECT_EQ(searchThread.evaluator.evalTerms.development[Dark], 128);
  run(fen, Medium, Middlegame);
  EXPECT_EQ(searchThread.evaluator.evalTerms.development[Light], 0);
  EXPECT_EQ(searchThread.evaluator.evalTerms.development[Dark], 0);
}

}  // namespace
