// Drawn and drawish endings by material, on a table of positions.
#include <gtest/gtest.h>

#include "board/board.h"
#include "game_board.h"
#include "eval/endings.h"
#include "eval/eval.h"
#include "eval_test_helpers.h"

namespace {

using evaltest::EvalTest;

struct ScaleCase {
  const char* fen;
  int strong;
  int scale;
  const char* what;
};

constexpr int Quarter = FullScale / 4, Half = FullScale / 2, ThreeQuarters = 3 * FullScale / 4;

const ScaleCase ScaleCases[] = {
    {"8/8/4k3/8/8/2B5/8/4K3 w - - 0 1", Light, 0, "a lone bishop"},
    {"8/8/4k3/8/8/2N5/8/4K3 b - - 0 1", Light, 0, "a lone knight"},
    {"8/8/4k3/8/8/2NN4/8/4K3 w - - 0 1", Light, 0, "two knights against a bare king"},
    {"8/8/4k3/4p3/8/2NN4/8/4K3 w - - 0 1", Light, FullScale, "two knights against a pawn can win"},
    {"8/8/4k3/4p3/8/2N5/8/4K3 w - - 0 1", Light, 0, "a knight against a pawn"},
    {"8/8/4k3/8/8/2B1B3/8/4K3 w - - 0 1", Light, 0, "bishops of one colour"},
    {"8/8/4k3/8/8/2BB4/8/4K3 w - - 0 1", Light, FullScale, "bishops of both colours"},
    {"8/8/4k3/8/8/2BN4/8/4K3 w - - 0 1", Light, FullScale, "bishop and knight"},
    {"8/8/4k3/8/8/2R5/8/4K3 w - - 0 1", Light, FullScale, "a rook"},
    {"8/8/4k3/3n4/8/2R5/8/4K3 w - - 0 1", Light, Quarter, "rook against knight"},
    {"8/8/3bk3/8/8/2R5/8/4K3 w - - 0 1", Light, Quarter, "rook against bishop"},
    {"8/8/3rk3/8/8/2RB4/8/4K3 w - - 0 1", Light, Quarter, "rook and bishop against rook"},
    {"8/8/3rk3/8/8/2RR4/8/4K3 w - - 0 1", Light, FullScale, "a rook up"},
    {"8/8/3rk3/8/8/2Q5/8/4K3 w - - 0 1", Light, FullScale, "queen against rook"},
    {"8/8/3rk3/8/8/1PR5/8/4K3 w - - 0 1", Light, FullScale, "equal rooks and a pawn"},
    {"8/8/3rk3/8/8/2R5/8/4K3 w - - 0 1", Dark, Quarter, "equal rooks, no pawns"},
    {"8/5p2/4kb2/8/8/3B4/1P2P3/4K3 w - - 0 1", Light, Quarter, "opposite bishops, a pawn up"},
    {"8/5p2/4kb2/8/8/3B4/PP2P3/4K3 w - - 0 1", Light, Half, "opposite bishops, two pawns up"},
    {"8/5p2/4kb2/8/8/2B5/1P2P3/4K3 w - - 0 1", Light, FullScale, "bishops of one colour with pawns"},
    {"4r3/5p2/4kb2/8/8/3B4/1P2P3/3RK3 w - - 0 1", Light, ThreeQuarters, "opposite bishops beside rooks"},
    {"8/8/4k3/8/8/8/4P3/4K3 w - - 0 1", Light, FullScale, "a pawn"},
    {"7k/8/8/8/7P/3B3K/8/8 w - - 0 1", Light, 0, "rook pawn, bishop off the corner's colour, king in the corner"},
    {"8/6k1/8/8/7P/3B3K/8/8 b - - 0 1", Light, 0, "...the king next to the corner"},
    {"8/8/5k2/8/7P/3B3K/8/8 w - - 0 1", Light, FullScale, "...the king two squares away"},
    {"7k/8/8/8/7P/4B2K/8/8 w - - 0 1", Light, FullScale, "...a bishop that covers the corner"},
    {"7k/8/8/8/7P/3B3K/7P/8 w - - 0 1", Light, 0, "...doubled rook pawns"},
    {"7k/8/8/8/6PP/3B3K/8/8 w - - 0 1", Light, FullScale, "...a pawn off the rook file"},
    {"7k/8/8/8/7P/3N3K/8/8 w - - 0 1", Light, FullScale, "...a knight instead"},
    {"7k/6p1/8/8/7P/3B3K/8/8 w - - 0 1", Light, FullScale, "...the defender has a pawn"},
    {"k7/8/8/8/P7/8/8/K7 b - - 0 1", Light, 0, "a rook pawn alone, the king in front"},
    {"8/8/8/8/8/k7/p7/7K w - - 0 1", Dark, FullScale, "black's rook pawn, white's king far away"},
    {"8/8/8/8/8/1b6/p7/1K5k w - - 0 1", Dark, 0, "black's rook pawn and light bishop, the king by a1"},
    {"8/8/4k3/8/8/8/4P3/4K3 w - - 0 1", Dark, 0, "a bare king wins nothing"},
};

}  // namespace

TEST(EvalEndings, MaterialScaleOfATableOfPositions) {
  for (const ScaleCase& c : ScaleCases) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    EXPECT_EQ(materialScale(board, c.strong), c.scale) << c.what << ": " << c.fen;
  }
}

TEST(EvalEndings, DeadPositionsByMaterial) {
  struct DeadCase {
    const char* fen;
    bool dead;
  };
  const DeadCase cases[] = {
      {"8/8/4k3/8/8/8/8/4K3 w - - 0 1", true},
      {"8/8/4k3/8/8/2N5/8/4K3 w - - 0 1", true},
      {"8/8/4k3/8/5b2/2B5/8/4K3 w - - 0 1", true},    // bishops of one colour, either side's
      {"8/8/4k3/8/4b3/2B5/8/4K3 w - - 0 1", false},   // opposite colours: a mate can be helped
      {"8/8/4k3/8/8/2NN4/8/4K3 w - - 0 1", false},    // two knights can be helped to mate
      {"8/8/4k3/8/8/2N5/4P3/4K3 w - - 0 1", false},
      {"8/8/4kn2/8/8/2N5/8/4K3 w - - 0 1", false},
  };
  for (const DeadCase& c : cases) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    EXPECT_EQ(deadByMaterial(board), c.dead) << c.fen;
  }
}

// The evaluation of a lone minor piece is kept by nobody, a rook against a
// bishop is scaled for the side it favours, from either side to move.
class EvalEndingsEval : public EvalTest {};

TEST_F(EvalEndingsEval, ScalesTheEvaluationOfTheFavouredSide) {
  struct EvalCase {
    const char* fen;
    int scale;
  };
  const EvalCase cases[] = {
      {"8/8/4k3/8/8/2B5/8/4K3 w - - 0 1", 0},
      {"8/8/4k3/8/8/2B5/8/4K3 b - - 0 1", 0},
      {"8/8/3bk3/8/8/2R5/8/4K3 w - - 0 1", Quarter},
      {"8/8/3bk3/8/8/2R5/8/4K3 b - - 0 1", Quarter},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", FullScale},
  };
  for (const EvalCase& c : cases) {
    run(c.fen, Complete, LateEnding);
    const int value = searchThread.evaluator.evaluate(board, Complete);
    EXPECT_EQ(scaleForMaterial(board, value), value * c.scale / FullScale) << c.fen << " value " << value;
  }
  EXPECT_EQ(scaleForMaterial(board, 0), 0);
}
