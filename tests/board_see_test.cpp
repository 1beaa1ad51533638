// Static exchange evaluation on a table of positions.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/see.h"
#include "support.h"

namespace {

// Short names let the table spell each expected value as its chain of captures: plus for what the
// moving side gains, minus for what it loses. A promotion adds Q - P, as the pawn is replaced by a
// queen.
constexpr int P = ExchangeValue[Pawn], N = ExchangeValue[Knight], B = ExchangeValue[Bishop];
constexpr int R = ExchangeValue[Rook], Q = ExchangeValue[Queen];

// The value is from the view of the side making the move, Black included; what only labels a
// failure.
struct SeeCase {
  const char* fen;
  const char* move;
  int value;
  const char* what;
};

// Either side may stop capturing when going on would cost it more. After e4d5 with queens on d1
// and d8, Qxd5 would win P but lose Q to the other queen, so Black declines and the value stays P.
const SeeCase SeeCases[] = {
    {"1k1r4/1pp4p/p7/4p3/8/P5P1/1PP4P/2K1R3 w - - 0 1", "e1e5", P, "an undefended pawn"},
    {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1", "d3e5", P - N, "a long exchange, x-rays on both sides"},
    {"4r2k/8/8/4p3/8/8/4R3/4R2K w - - 0 1", "e2e5", P, "the rook behind the rook recaptures"},
    {"4r2k/8/8/4p3/8/8/4R3/7K w - - 0 1", "e2e5", P - R, "a defended pawn taken by a rook"},
    {"4k3/5p2/8/6N1/2B5/8/8/4K3 w - - 0 1", "c4f7", P, "the King cannot take back on a guarded square"},
    {"4k3/5p2/8/8/2B5/8/8/4K3 w - - 0 1", "c4f7", P - B, "the King takes back"},
    {"4k3/8/3p4/8/4N3/8/8/4K3 w - - 0 1", "e4c5", -N, "a quiet move onto a square a pawn guards"},
    {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4c5", 0, "a quiet move onto a free square"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", P, "en passant"},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", R + Q - P, "a capture that promotes"},
    {"r3k3/1Pn5/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", R + Q - P - Q, "a promoting capture taken back"},
    {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", "g2h1q", R + Q - P, "Black promotes on a rook"},
    {"3qk3/8/8/3p4/4P3/8/8/3QK3 w - - 0 1", "e4d5", P, "a pawn takes, queens stand guard"},
    {"3rk3/3q4/8/3p4/8/8/3R4/3QK3 w - - 0 1", "d2d5", P - R + Q - Q, "the queen before the rook behind it: taking back on the queen loses"},
    {"3rk3/8/2n5/3p4/8/2N5/3R4/3QK3 w - - 0 1", "c3d5", P - N + N - R + R, "knights, then the rooks on the file"},
    {"1k6/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", Q, "a pawn takes a queen"},
    {"1k6/8/2b5/3r4/4B3/8/8/4K3 w - - 0 1", "e4d5", R - B, "a defended rook for a bishop"},
    {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "e1e2", Q, "the King takes an undefended queen"},
};

}  // namespace

// Checking the threshold at value and at value + 1 pins seeAtLeast to the exact number
// staticExchange gives. A FEN that fails to load ends the test, since later checks would run on
// the wrong position.
TEST(BoardSee, ExchangeValuesOfATableOfPositions) {
  for (const SeeCase& c : SeeCases) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    const Move m = testsupport::moveOf(c.move);
    EXPECT_EQ(staticExchange(board, m), c.value) << c.what << ": " << c.fen << " " << c.move;
    EXPECT_TRUE(seeAtLeast(board, m, c.value)) << c.what;
    EXPECT_FALSE(seeAtLeast(board, m, c.value + 1)) << c.what;
  }
}

// With f1 and g1 empty and the rights set, e1g1 castles; nothing is captured, so the balance is 0.
TEST(BoardSee, CastlingIsNeutral) {
  ASSERT_TRUE(loadFen(board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  EXPECT_EQ(staticExchange(board, testsupport::moveOf("e1g1")), 0);
}
