// FEN loading: the position, its refusals, and what the load resets.
#include <gtest/gtest.h>

#include "board_test_helpers.h"
#include "book/book.h"

using namespace boardtest;

using BoardFen = BoardTest;

TEST_F(BoardFen, LoadsEveryField) {
  int fullMove = 0;
  ASSERT_TRUE(loadFen(board, "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2", &fullMove));
  EXPECT_EQ(fullMove, 2);
  EXPECT_EQ(board.sideToMove, Light);
  EXPECT_EQ(board.castleRights, 15);
  EXPECT_EQ(board.enPassantSquare, sq("c6"));
  EXPECT_EQ(board.piece[sq("c5")], Pawn);
  EXPECT_EQ(board.color[sq("c5")], Dark);
  EXPECT_EQ(board.PieceAr[board.lightBegin], sq("e1"));
  EXPECT_EQ(board.PieceAr[board.darkBegin], sq("e8"));
  EXPECT_TRUE(boardIsConsistent(board));
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/4K3 b - - 37 80", &fullMove));
  EXPECT_EQ(board.fiftyCounter, 37);
  EXPECT_EQ(fullMove, 80);
  EXPECT_EQ(board.sideToMove, Dark);
  // Half-move and full-move fields are optional.
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/4K3 w - -", &fullMove));
  EXPECT_EQ(board.fiftyCounter, 0);
  EXPECT_EQ(fullMove, 1);
}

TEST_F(BoardFen, ResetsTheGameRecord) {
  board.gameMoveText = "e2e4e7e5";
  board.gameRecordCount = 9;
  board.repeatListCount = 3;
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
  EXPECT_EQ(board.gameRecordCount, 1);
  EXPECT_EQ(board.repeatListCount, 0);
  EXPECT_EQ(board.GameRecord[0].moveBits, 0);
  EXPECT_TRUE(samePosition(board, board.GameRecord[0]));
  EXPECT_TRUE(board.gameMoveText.empty());
  popGameMove(board);  // nothing to take back before the loaded position
  EXPECT_EQ(board.piece[sq("h1")], Rook);
}

TEST_F(BoardFen, RefusalsLeaveTheBoardUnchanged) {
  for (const char* m : {"e2e4", "d7d5", "e4d5"}) ASSERT_TRUE(playMove(m));
  board.gameMoveText = "e2e4d7d5e4d5";
  const Snapshot before = snapshot();
  const int records = board.gameRecordCount;
  const char* refused[] = {
      "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",             // two Light Kings
      "8/8/8/8/8/8/8/4K3 w - - 0 1",                // no Dark King
      "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",             // pawn on rank 1
      "p3k3/8/8/8/8/8/8/4K3 w - - 0 1",             // pawn on rank 8
      "4k3/8/8/8/8/QQQQQQQQ/QQQQQQQQ/4K3 w - - 0 1",  // 17 Light pieces
      "4k3/8/8/8/8/8/8/4K2r b - - 0 1",             // Light, not to move, in check
      "4k3/8/8/8/8/8/8/4K3 x - - 0 1",              // side letter
      "4k3/8/8/8/8/8/8/4K4 w - - 0 1",              // nine files
      "4k3/8/8/8/8/8/4K3 w - - 0 1",                // seven ranks
      "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1",            // nine ranks
      "4k3/8/8/8/8/8/8/4X3 w - - 0 1",              // piece letter
      "4k3/8/8/8/8/8/8/4K3 w KX - 0 1",             // castling letter
      "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",             // en passant text
      "4k3/8/8/8/8/8/8/4K3 w - - x 1",              // half-move count
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra",        // trailing text
      "4k3/8/8/8/8/8/8/4K3 w",                      // missing fields
      "",
  };
  for (const char* fen : refused) {
    EXPECT_FALSE(loadFen(board, fen)) << fen;
    EXPECT_EQ(snapshot(), before) << fen;
    EXPECT_EQ(board.gameRecordCount, records) << fen;
    EXPECT_EQ(board.gameMoveText, "e2e4d7d5e4d5") << fen;
  }
}

TEST_F(BoardFen, DropsImpossibleCastlingAndEnPassant) {
  // King side rook missing, Dark King off its square.
  ASSERT_TRUE(loadFen(board, "r3k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1"));
  EXPECT_EQ(board.castleRights, 2 | 8);
  ASSERT_TRUE(loadFen(board, "r4k1r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  EXPECT_EQ(board.castleRights, 1 | 2);
  // An en passant square off the rank a double step leaves it on becomes -1.
  ASSERT_TRUE(loadFen(board, "4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1"));
  EXPECT_EQ(board.enPassantSquare, -1);
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1"));
  EXPECT_EQ(board.enPassantSquare, sq("d3"));
}

TEST_F(BoardFen, WritesWhatItReads) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 12 40",
  };
  for (const char* fen : fens) {
    int fullMove = 0;
    ASSERT_TRUE(loadFen(board, fen, &fullMove)) << fen;
    EXPECT_EQ(boardToFen(board, fullMove), fen);
  }
  resetBoard(board);
  EXPECT_EQ(boardToFen(board), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}
