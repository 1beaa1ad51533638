// Coordinate notation: writing moves, reading typed moves.
#include <gtest/gtest.h>

#include "board_test_helpers.h"

using namespace boardtest;

// Checks the conversion between coordinate text and moves in both directions. Fixed tables cover
// accepted and refused texts and the helpers for single letters and squares; the last test then
// writes generated moves, parses the text and looks the move up again on the shared board. Text
// holds just the squares and a promotion letter, so the flag bits have to come back from the
// position.
TEST(BoardNotation, ReadsMoves) {
  struct Case {
    const char* text;
    int from, to, promote;
  };
  const Case cases[] = {
      {"e2e4", 52, 36, -1}, {"e7e8q", 12, 4, Queen}, {"a7a8n", 8, 0, Knight},
      {"b2b1r", 49, 57, Rook}, {"c7c8b", 10, 2, Bishop}, {"a1h8", 56, 7, -1},
  };
  for (const Case& c : cases) {
    // The -9 start values differ from the -1 that stands for no promotion, so an output left
    // unwritten shows up.
    int from = -9, to = -9, promote = -9;
    ASSERT_TRUE(parseMoveText(c.text, from, to, promote)) << c.text;
    EXPECT_EQ(from, c.from) << c.text;
    EXPECT_EQ(to, c.to) << c.text;
    EXPECT_EQ(promote, c.promote) << c.text;
  }
}

// Letters must be lower case, a promotion must name a piece other than king or pawn, and the
// length must be exactly four or five.
TEST(BoardNotation, RefusesNonMoves) {
  int from, to, promote;
  for (const char* text : {"e7e8Q", "E2E4", "e7e8k", "e7e8p", "e2e4x", "i2i4", "e9e4", "e2e0", "e2e", "e2e4qq", "",
                           "e2-e4", "2e4e"})
    EXPECT_FALSE(parseMoveText(text, from, to, promote)) << text;
}

TEST(BoardNotation, SquaresAndLetters) {
  // Rank 5 is the fourth row from the top, so d5 is 3 * 8 + 3 = 27.
  EXPECT_EQ(squareFromText("d5"), 27);
  EXPECT_EQ(squareFromText("a8"), 0);
  EXPECT_EQ(squareFromText("h1"), 63);
  EXPECT_TRUE(isFileLetter("h"));
  EXPECT_FALSE(isFileLetter("i"));
  EXPECT_FALSE(isFileLetter("ab"));
  EXPECT_TRUE(isRankDigit("8"));
  EXPECT_FALSE(isRankDigit("9"));
  EXPECT_FALSE(isRankDigit(""));
  const char* letters[] = {"p", "n", "b", "r", "q", "k"};
  // The loop index doubles as the piece code, pawn 0 up to king 5.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(pieceFromLetter(letters[k]), k);
  EXPECT_EQ(pieceFromLetter("Q"), -1);
  EXPECT_EQ(pieceFromLetter("qq"), -1);
  // This string has length 1, so a length check alone would let it through.
  EXPECT_EQ(pieceFromLetter(std::string(1, '\0')), -1);
}

TEST(BoardNotation, WritesMoves) {
  const Move promotion{static_cast<uint8_t>(squareFromText("b7")), static_cast<uint8_t>(squareFromText("a8")), Knight,
                       Capture | PawnMove | Promotion};
  EXPECT_EQ(moveToText(promotion), "b7a8");
  EXPECT_EQ(moveToProtocolText(promotion), "b7a8n");
  const Move queen{12, 4, Queen, PawnMove | Promotion};
  EXPECT_EQ(moveToProtocolText(queen), "e7e8q");
  const Move castle{60, 62, NoPromotion, Castle};
  EXPECT_EQ(moveToText(castle), "e1g1");
  EXPECT_EQ(moveToProtocolText(castle), "e1g1");
  // Every generated move of busy positions reads back to itself.
  for (const char* fen : {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
                          "n1r4k/1P6/8/8/8/8/8/K7 w - - 0 1"}) {
    ASSERT_TRUE(loadFen(board, fen));
    for (const ScoredMove& m : allMoves()) {
      const std::string text = moveToProtocolText(m.move);
      int from, to, promote;
      ASSERT_TRUE(parseMoveText(text, from, to, promote)) << text;
      EXPECT_EQ(from, m.move.from);
      EXPECT_EQ(to, m.move.to);
      // The expected value follows the Promotion bit, since the parser reports a missing promotion
      // as -1.
      EXPECT_EQ(promote, (m.move.bits & Promotion) ? m.move.promote : -1);
      Move found;
      ASSERT_TRUE(findMove(board, text, found)) << text;
      // Equality also covers the flag bits, which the text does not carry.
      EXPECT_EQ(found, m.move) << text;
    }
  }
}
