// Attack maps, mobility, king attack and hot spots (the Complete stage).
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "eval/attacks.h"
#include "eval/eval.h"
#include "eval_test_helpers.h"
#include "support.h"
#include "base/settings.h"

namespace {

class EvalAttacks : public evaltest::EvalTest {};

TEST_F(EvalAttacks, InitialPosition) {
  run("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Opening);
  for (int side = Light; side <= Dark; ++side) {
    EXPECT_EQ(searchThread.evaluator.evalTerms.knightMobility[side], 40);
    EXPECT_EQ(searchThread.evaluator.evalTerms.bishopMobility[side], 0);
    EXPECT_EQ(searchThread.evaluator.evalTerms.rookMobility[side], 0);
    EXPECT_EQ(searchThread.evaluator.evalTerms.queenMobility[side], 0);
    EXPECT_EQ(searchThread.evaluator.evalTerms.kingAttack[side], 0);
  }
  EXPECT_EQ(searchThread.evaluator.evalDriverValues.hotSpots, 0);
  searchThread.evaluator.fillAttackCounts();
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Light][45], 3);  // f3: g1 knight, e2 and g2 pawns
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Dark][21], 3);  // f6 likewise
}

TEST_F(EvalAttacks, MobilityAndLookThrough) {
  struct Case {
    const char* fen;
    int gameStage;
    int knight, bishop, rook, queen;  // white's mobility terms
  };
  const Case cases[] = {
      // Rooks on a1 and h1 see through each other: 140 along the rank each, 140 up the file.
      {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", Middlegame, 0, 0, 560, 0},
      // Queen on d4 with free lines: 27 squares.
      {"4k3/8/8/8/3Q4/8/7K/8 w - - 0 1", EarlyEnding, 0, 0, 0, 1080},
      {"4k3/8/8/8/3Q4/8/7K/8 w - - 0 1", Middlegame, 0, 0, 0, 270},
      {"4k3/8/8/8/3Q4/8/7K/8 w - - 0 1", LateEnding, 0, 0, 0, 1080},
      // Bishop a1 passes its queen on b2 (7 squares); the queen passes the bishop diagonally.
      {"4k3/8/8/8/8/8/1Q6/B3K3 w - - 0 1", Middlegame, 0, 105, 0, 230},
      // A bishop does not pass its own bishop.
      {"4k3/8/8/8/8/8/1B6/B3K3 w - - 0 1", Middlegame, 0, 120, 0, 0},
      // Queen a1 passes the rook on the rank and the bishop on the diagonal; the rook
      // passes the queen, the bishop passes the queen, the rook stops at the bishop.
      {"4k3/8/8/8/8/8/1B6/QR2K3 w - - 0 1", Middlegame, 0, 135, 60, 170},
      // Queen stops at its bishop on the file.
      {"4k3/8/8/8/8/8/B7/Q3K3 w - - 0 1", Middlegame, 0, 105, 0, 100},
      // Rook stops at its bishop; an enemy piece counts and stops the line.
      {"4k3/8/8/8/8/8/8/RB2K3 w - - 0 1", Middlegame, 0, 15 * 7, 140, 0},
      {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", Middlegame, 0, 0, 120 + 60, 0},
      // Knight: own pieces take squares away, enemy pieces do not.
      {"4k3/8/8/8/8/1p6/2P5/N3K3 w - - 0 1", Middlegame, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, c.gameStage);
    EXPECT_EQ(searchThread.evaluator.evalTerms.knightMobility[Light], c.knight);
    EXPECT_EQ(searchThread.evaluator.evalTerms.bishopMobility[Light], c.bishop);
    EXPECT_EQ(searchThread.evaluator.evalTerms.rookMobility[Light], c.rook);
    EXPECT_EQ(searchThread.evaluator.evalTerms.queenMobility[Light], c.queen);
  }
}

TEST_F(EvalAttacks, MapsCountLinesThroughOwnPieces) {
  run("4k3/8/8/8/8/8/4K3/R6R w - - 0 1", Middlegame);
  searchThread.evaluator.fillAttackCounts();
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Light][56], 1);  // a1, from the h1 rook
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Light][63], 1);  // h1, from the a1 rook
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Light][59], 3);  // d1: both rooks and the king
  run("4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", Middlegame);
  searchThread.evaluator.fillAttackCounts();
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Light][41], 1);  // b3 from a2
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Light][46], 1);  // g3 from h2
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Light][39], 0);  // no wrap from a2 (square - 9)
  EXPECT_EQ(searchThread.evaluator.attackMaps.count[Light][48], 0);  // nor from h2 (square - 7)
}

TEST_F(EvalAttacks, KingAttack) {
  struct Case {
    const char* fen;
    int side;
    int expected;
  };
  const Case cases[] = {
      // g8 attacked by rook, queen and knight, once by the king: -256; g7, h7 free.
      {"RQ5k/4N3/8/8/8/8/8/K7 b - - 0 1", Dark, -256},
      {"RQ5k/4N1p1/8/8/8/8/8/K7 b - - 0 1", Dark, -256 - 128},  // all but one covered
      {"RQ5k/4N1pp/8/8/8/8/8/K7 b - - 0 1", Dark, -256 - 512},  // all three covered
      {"k7/8/8/8/8/8/4n1PP/rq5K w - - 0 1", Light, -256 - 512},
      {"k7/8/8/8/8/8/4n3/rq5K w - - 0 1", Light, -256},
      // Covered squares alone cost nothing.
      {"4k3/8/8/8/8/8/3PPP2/3QKB2 w - - 0 1", Light, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Middlegame);
    EXPECT_EQ(searchThread.evaluator.evalTerms.kingAttack[c.side], c.expected);
  }
}

TEST_F(EvalAttacks, HotSpots) {
  struct Case {
    const char* fen;
    int square;
    int white;
    int black;
    int expected;
  };
  const Case cases[] = {
      // f7 beside the black king holds a black knight: 32 + 32 x 2 x 4.
      {"6k1/5n2/8/8/8/8/8/4K3 w - - 0 1", 13, 3, 1, 288},
      {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", 56, 7, 0, 128},       // a1: count capped at 4
      {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", 20, 1, 0, 64},        // e6: two from g8
      {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", 6, 1, 0, 32},         // the king's own square
      {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", 60, 1, 0, 32},        // own king: no piece value
      {"6k1/8/8/8/8/8/8/3QK3 w - - 0 1", 59, 0, 2, -512 - 256},  // black on d1 by the white king
      {"6k1/8/8/8/8/8/8/4K2R w - - 0 1", 63, 2, 2, 0},       // balanced: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    run(c.fen, Middlegame);
    std::memset(&searchThread.evaluator.attackMaps, 0, sizeof searchThread.evaluator.attackMaps);
    searchThread.evaluator.attackMaps.count[Light][c.square] = c.white;
    searchThread.evaluator.attackMaps.count[Dark][c.square] = c.black;
    EXPECT_EQ(searchThread.evaluator.hotSpotValue(board), c.expected);
  }
}

// The bit-sliced build against the square-by-square walk: counts, mobility,
// king attack and hot spots alike on random edited positions (kings missing
// or doubled, floods of queens with counts past 16) and on every position of
// short legal trees, in every game stage.
class AttackBuildAgreement : public evaltest::EvalTest {
 protected:
  // False, with a failure naming the position, at the first difference.
  bool agrees(int game) {
    searchThread.evaluator.gameStage = game;
    searchThread.evaluator.evaluate(board, Complete);
    const EvalTerms fast = searchThread.evaluator.evalTerms;
    const int hotSpots = searchThread.evaluator.evalDriverValues.hotSpots;
    searchThread.evaluator.fillAttackCounts();
    const AttackMaps counts = searchThread.evaluator.attackMaps;
    const ReferenceMobility m =
        searchThread.evaluator.buildReferenceAttackMaps(board, game == EarlyEnding || game == LateEnding ? 40 : 10);
    for (int side = Light; side <= Dark; ++side) {
      for (int q = 0; q < 64; ++q) {
        if (counts.count[side][q] != searchThread.evaluator.attackMaps.count[side][q]) {
          ADD_FAILURE() << boardToFen(board) << " side " << side << " square " << q << ": " << counts.count[side][q]
                        << " against " << searchThread.evaluator.attackMaps.count[side][q];
          return false;
        }
      }
      const int got[5] = {fast.knightMobility[side], fast.bishopMobility[side], fast.rookMobility[side],
                          fast.queenMobility[side], fast.kingAttack[side]};
      const int want[5] = {m.knight[side], m.bishop[side], m.rook[side], m.queen[side],
                           searchThread.evaluator.kingAttackValue(board, kingSquareOf(board, side), side)};
      for (int i = 0; i < 5; ++i) {
        if (got[i] != want[i]) {
          ADD_FAILURE() << boardToFen(board) << " stage " << game << " side " << side << " term " << i << " (knight, "
                        << "bishop, rook, queen mobility, king attack): " << got[i] << " against " << want[i];
          return false;
        }
      }
    }
    if (hotSpots != searchThread.evaluator.hotSpotValue(board)) {
      ADD_FAILURE() << boardToFen(board) << " stage " << game << " hot spots " << hotSpots << " against "
                    << searchThread.evaluator.hotSpotValue(board);
      return false;
    }
    return true;
  }
};

TEST_F(AttackBuildAgreement, RandomEditedPositions) {
  std::mt19937 rng(20261223);
  for (int i = 0; i < 6000; ++i) {
    const int kind = i % 3;
    if (kind == 0) testsupport::randomEditedPosition(rng);
    else testsupport::randomEditedPositionWithRights(rng, kind == 2);
    ASSERT_TRUE(agrees(i % 4)) << "position " << i;
  }
}

TEST_F(AttackBuildAgreement, LegalTrees) {
  int positions = 0;
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen.c_str())) << c.fen;
    bool ok = true;
    testsupport::walkTree(2, [&] {
      ok = ok && agrees(positions++ % 4);
      return ok;
    });
    ASSERT_TRUE(ok) << c.fen;
  }
  EXPECT_GT(positions, 1000);
}

}  // namespace
