// Standard algebraic notation: reading moves against the position, writing
// them with the origin characters they need, and both directions agreeing
// over every legal move of the perft trees.
#include <gtest/gtest.h>

#include "board/san.h"
#include "board_test_helpers.h"

using namespace boardtest;

namespace {

constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* Knights = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";           // b1 and f3 both reach d2
constexpr const char* PinnedKnight = "4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1";     // f3 is pinned to h1
constexpr const char* RooksOnAFile = "k7/4R3/8/8/8/8/8/4R2K w - - 0 1";        // e1 and e7
constexpr const char* RooksOnARank = "4k3/8/8/8/8/8/8/R4R1K w - - 0 1";       // a1 and f1
constexpr const char* ThreeQueens = "2k5/8/8/8/4Q2Q/8/8/K6Q w - - 0 1";       // e4, h4, h1 all reach e1
constexpr const char* Captures = "4k3/8/8/1p1p4/4P3/2N5/8/4K3 w - - 0 1";
constexpr const char* EnPassantD6 = "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2";
constexpr const char* Castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* CastlingCheck = "3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1";      // the rook checks from d1
constexpr const char* CastlingBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
constexpr const char* Promoting = "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* FoolsMate = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2";

struct ReadCase {
  const char* fen;
  const char* text;
  const char* move;  // coordinates; "" when the text must be refused
};

const ReadCase ReadCases[] = {
    {Start, "Nf3", "g1f3"},
    {Start, "e4", "e2e4"},
    {Start, "e4!?", "e2e4"},
    {Start, "e5", ""},    // not a move of White's
    {Start, "Ke2", ""},   // blocked
    {Start, "Nd2", ""},   // own pawn there
    {Knights, "Nd2", ""},  // ambiguous
    {Knights, "Nbd2", "b1d2"},
    {Knights, "Nfd2", "f3d2"},
    {Knights, "N1d2", "b1d2"},
    {Knights, "N3d2", "f3d2"},
    {Knights, "Nf3d2", "f3d2"},
    {Knights, "Ncd2", ""},  // no knight on the c-file
    {PinnedKnight, "Nd2", "b1d2"},  // the pinned knight is no rival
    {PinnedKnight, "Nfd2", ""},
    {RooksOnAFile, "Re4", ""},
    {RooksOnAFile, "Ree4", ""},  // both on the e-file
    {RooksOnAFile, "R1e4", "e1e4"},
    {RooksOnAFile, "R7e4", "e7e4"},
    {RooksOnARank, "Rd1", ""},
    {RooksOnARank, "Rad1", "a1d1"},
    {RooksOnARank, "Rfd1", "f1d1"},
    {RooksOnARank, "R1d1", ""},
    {ThreeQueens, "Qe1", ""},
    {ThreeQueens, "Qhe1", ""},
    {ThreeQueens, "Q4e1", ""},
    {ThreeQueens, "Qh4e1", "h4e1"},
    {ThreeQueens, "Qh4xe1", ""},  // nothing to take
    {ThreeQueens, "Qee1", "e4e1"},
    {ThreeQueens, "Q1e1", "h1e1"},
    {Captures, "exd5", "e4d5"},
    {Captures, "ed5", "e4d5"},
    {Captures, "xd5", ""},
    {Captures, "d5", ""},
    {Captures, "Nxd5", "c3d5"},
    {Captures, "Nd5", "c3d5"},
    {Captures, "Nxb5", "c3b5"},
    {Captures, "Nxe4", ""},  // own pawn
    {Captures, "Nxa4", ""},  // empty square
    {Captures, "e5", "e4e5"},
    {Captures, "exe5", ""},
    {EnPassantD6, "exd6", "e5d6"},
    {EnPassantD6, "ed6", "e5d6"},
    {Castling, "O-O", "e1g1"},
    {Castling, "O-O-O", "e1c1"},
    {Castling, "0-0", "e1g1"},
    {Castling, "0-0-0+", "e1c1"},
    {Castling, "Kg1", ""},  // castling is written as such
    {Castling, "Kc1", ""},
    {CastlingBlack, "O-O", "e8g8"},
    {CastlingBlack, "O-O-O", "e8c8"},
    {Promoting, "a8=Q", "a7a8q"},
    {Promoting, "a8Q", "a7a8q"},
    {Promoting, "a8q", "a7a8q"},
    {Promoting, "a8=N", "a7a8n"},
    {Promoting, "axb8=R+", "a7b8r"},
    {Promoting, "ab8B", "a7b8b"},
    {Promoting, "a8", ""},  // the piece must be named
    {Promoting, "a8=K", ""},
    {Promoting, "a8=P", ""},
    {Promoting, "a8=", ""},
    {Promoting, "Ra8=Q", ""},
    {FoolsMate, "Qh4#", "d8h4"},
    {FoolsMate, "Qh4+", "d8h4"},
    {FoolsMate, "Qh4", "d8h4"},
    {FoolsMate, "Qh4?!", "d8h4"},
};

struct WriteCase {
  const char* fen;
  const char* move;
  const char* text;
};

const WriteCase WriteCases[] = {
    {Start, "g1f3", "Nf3"},
    {Start, "e2e4", "e4"},
    {Knights, "b1d2", "Nbd2"},
    {Knights, "f3d2", "Nfd2"},
    {Knights, "f3e5", "Ne5"},
    {PinnedKnight, "b1d2", "Nd2"},
    {RooksOnAFile, "e1e4", "R1e4"},
    {RooksOnAFile, "e7e4", "R7e4"},
    {RooksOnAFile, "e7a7", "Ra7+"},
    {RooksOnARank, "a1d1", "Rad1"},
    {RooksOnARank, "f1d1", "Rfd1"},
    {ThreeQueens, "h4e1", "Qh4e1"},
    {ThreeQueens, "e4e1", "Qee1"},
    {ThreeQueens, "h1e1", "Q1e1"},
    {Captures, "e4d5", "exd5"},
    {Captures, "c3d5", "Nxd5"},
    {EnPassantD6, "e5d6", "exd6"},
    {Castling, "e1g1", "O-O"},
    {Castling, "e1c1", "O-O-O"},
    {CastlingCheck, "e1c1", "O-O-O+"},
    {CastlingBlack, "e8g8", "O-O"},
    {Promoting, "a7a8q", "a8=Q"},
    {Promoting, "a7b8q", "axb8=Q+"},
    {Promoting, "a7b8n", "axb8=N"},
    {FoolsMate, "d8h4", "Qh4#"},
    {FoolsMate, "f8c5", "Bc5"},
};

}  // namespace

TEST(BoardSan, ReadsATableOfMoves) {
  for (const ReadCase& c : ReadCases) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    const std::string before = boardToFen(board);
    Move m{};
    const bool read = parseSan(board, c.text, m);
    EXPECT_EQ(boardToFen(board), before) << c.text;
    if (c.move[0] == '\0') {
      EXPECT_FALSE(read) << c.text << " in " << c.fen << " read as " << moveToProtocolText(m);
      continue;
    }
    ASSERT_TRUE(read) << c.text << " in " << c.fen;
    EXPECT_EQ(moveToProtocolText(m), c.move) << c.text << " in " << c.fen;
  }
}

TEST(BoardSan, RefusesMalformedText) {
  ASSERT_TRUE(loadFen(board, Knights));
  for (const char* text : {"", "+", "N", "Nf9", "Ni3", "nf3", "Nf3x", "Nbbd2", "Nb1xd2x", "Zd2", "O-O-O-O", "OO",
                           "e4e5e6", "b1-d2", "Nb1-d2", " Nbd2", "Nbd2 ", "N#bd2", "=Q", "x", "1d2"}) {
    Move m{};
    EXPECT_FALSE(parseSan(board, text, m)) << '"' << text << '"';
  }
}

TEST(BoardSan, WritesATableOfMoves) {
  for (const WriteCase& c : WriteCases) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    const Move m = testsupport::moveOf(c.move);
    const std::string before = boardToFen(board);
    EXPECT_EQ(moveToSan(board, m), c.text) << c.move << " in " << c.fen;
    EXPECT_EQ(boardToFen(board), before) << c.move;
  }
}

TEST(BoardSan, WritesAMoveThatIsNotLegalInCoordinates) {
  ASSERT_TRUE(loadFen(board, PinnedKnight));
  EXPECT_EQ(moveToSan(board, testsupport::moveOf("f3d2")), "f3d2");  // leaves the King in check
  ASSERT_TRUE(loadFen(board, Promoting));
  EXPECT_EQ(moveToSan(board, Move{60, 44, NoPromotion, 0}), "e1e3");  // not a generated move
}

// Every legal move written and read back is the same move, at every node of
// the perft trees a few plies deep: the written origin is always enough and
// never too much for the reader.
TEST(BoardSan, EveryLegalMoveReadsBackToItself) {
  int moves = 0;
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    int depth = 1;
    while (depth < static_cast<int>(c.counts.size()) && c.counts[depth] <= 100'000) ++depth;
    testsupport::walkTree(depth - 1, [&] {
      ScoredMove list[MaxMovesPerPosition];
      int count = 0;
      generateMoves(board, list, count);
      for (int i = 0; i < count; ++i) {
        const Move m = list[i].move;
        if (!isLegalMove(board, m)) continue;
        const std::string text = moveToSan(board, m);
        Move read{};
        EXPECT_TRUE(parseSan(board, text, read) && read == m)
            << boardToFen(board) << " " << moveToProtocolText(m) << " written " << text;
        ++moves;
      }
      return !::testing::Test::HasFailure();
    });
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(moves, 50'000);
}
