// Board diagram, audit verdict and the edit operations.
#include <gtest/gtest.h>

#include "board_test_helpers.h"

using namespace boardtest;

namespace {

std::string displayed() { return displayBoard(board); }

// The verdict line the diagram ends with; clean is the audit's own answer.
std::string audited(bool& clean) {
  clean = auditBoard(board);
  const std::string text = displayBoard(board);
  return text.substr(text.rfind("Board Audit"));
}

}  // namespace

using BoardDisplay = BoardTest;
using BoardEdit = BoardTest;

TEST_F(BoardDisplay, InitialPositionDiagram) {
  const std::string emptyRow = " . . . . . . . .\n";
  EXPECT_EQ(displayed(), "\n8 r n b q k b n r\n7 p p p p p p p p\n6" + emptyRow + "5" + emptyRow + "4" + emptyRow +
                             "3" + emptyRow +
                             "2 P P P P P P P P\n1 R N B Q K B N R\n\n  a b c d e f g h\n\nBoard Audit Result: clean\n");
}

TEST_F(BoardDisplay, EmptyBoardDiagram) {
  clearBoard(board);
  std::string expected = "\n";
  for (int rank = 8; rank >= 1; --rank) expected += std::to_string(rank) + " . . . . . . . .\n";
  expected += "\n  a b c d e f g h\n\nBoard Audit Result: clean\n";
  EXPECT_EQ(displayed(), expected);
}

TEST_F(BoardDisplay, AuditVerdicts) {
  bool clean = false;
  EXPECT_EQ(audited(clean), "Board Audit Result: clean\n");
  EXPECT_TRUE(clean);
  // Two Light Kings: the slot names the later one, the earlier one is not listed.
  putPiece(board, King, sq("d4"), Light);
  EXPECT_EQ(board.PieceAr[board.lightBegin], sq("e1"));
  EXPECT_EQ(audited(clean), "Board Audit Result: BUG\n");
  EXPECT_FALSE(clean);
  // A broken sentinel square.
  resetBoard(board);
  board.color[OffBoard] = Light;
  EXPECT_FALSE(boardIsConsistent(board));
  resetBoard(board);
  board.PieceArIndex[sq("e2")] = 13;
  EXPECT_FALSE(boardIsConsistent(board));
}

TEST_F(BoardEdit, ClearAndPutBuildTheLists) {
  clearBoard(board);
  for (int p = 0; p < 32; ++p) EXPECT_EQ(board.PieceAr[p], OffBoard);
  for (int s = 0; s <= OffBoard; ++s) EXPECT_EQ(board.PieceArIndex[s], -1);
  EXPECT_TRUE(putPiece(board, King, sq("e1"), Light));
  EXPECT_TRUE(putPiece(board, Rook, sq("h1"), Light));
  EXPECT_TRUE(putPiece(board, King, sq("e8"), Dark));
  EXPECT_EQ(board.PieceAr[0], sq("e1"));
  EXPECT_EQ(board.PieceAr[1], sq("h1"));
  EXPECT_EQ(board.PieceAr[2], OffBoard);
  EXPECT_EQ(board.PieceAr[16], sq("e8"));
  EXPECT_EQ(board.PieceAr[17], OffBoard);
  // Replacing a piece: the rook on h1 becomes a Dark knight.
  EXPECT_TRUE(putPiece(board, Knight, sq("h1"), Dark));
  EXPECT_EQ(board.PieceAr[1], OffBoard);
  EXPECT_EQ(board.PieceAr[17], sq("h1"));
  clearSquare(board, sq("h1"));
  EXPECT_EQ(board.PieceAr[17], OffBoard);
  EXPECT_EQ(board.piece[sq("h1")], Empty);
  EXPECT_TRUE(boardIsConsistent(board));
}

TEST_F(BoardEdit, PawnOnBackRankAndBadSquaresRefused) {
  const Snapshot before = snapshot();
  EXPECT_FALSE(putPiece(board, Pawn, sq("a8"), Light));
  EXPECT_FALSE(putPiece(board, Pawn, sq("h1"), Dark));
  EXPECT_FALSE(putPiece(board, Knight, -1, Light));
  EXPECT_FALSE(putPiece(board, Knight, OffBoard, Light));
  EXPECT_FALSE(putPiece(board, Empty, sq("e4"), Light));
  clearSquare(board, OffBoard);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(putPiece(board, Pawn, sq("a7"), Light));
}

TEST_F(BoardEdit, OverflowTakesOffTheSixteenthPieceInSquareOrder) {
  clearBoard(board);
  putPiece(board, King, sq("h8"), Light);
  for (int s = 32; s < 47; ++s) putPiece(board, Knight, s, Light);
  EXPECT_EQ(board.piece[46], Knight);
  putPiece(board, Knight, sq("a8"), Light);
  EXPECT_EQ(board.piece[sq("a8")], Knight);
  EXPECT_EQ(board.PieceArIndex[sq("a8")], 1);
  EXPECT_EQ(board.piece[46], Empty);
  EXPECT_EQ(board.PieceArIndex[46], -1);
  EXPECT_EQ(board.PieceAr[15], 45);
  EXPECT_TRUE(boardIsConsistent(board));
}

TEST_F(BoardEdit, CastleRightCodes) {
  const int expected[8] = {14, 13, 11, 7, 1, 2, 4, 8};
  for (int code = 0; code < 8; ++code) {
    board.castleRights = code < 4 ? 31 : 16;
    changeCastleRight(board, code);
    EXPECT_EQ(board.castleRights, code < 4 ? expected[code] : 16 | expected[code]) << code;
  }
  board.castleRights = 0;
  changeCastleRight(board, 99);
  EXPECT_EQ(board.castleRights, 8);
}

TEST_F(BoardEdit, MissingKingIsSafe) {
  clearBoard(board);
  putPiece(board, King, sq("e1"), Light);
  putPiece(board, Queen, sq("d8"), Dark);
  EXPECT_EQ(board.PieceAr[board.darkBegin], OffBoard);
  EXPECT_FALSE(inCheck(board, Dark));
  board.sideToMove = Dark;
  EXPECT_EQ(allMoves().size(), 21u);
  PerftFault fault;
  EXPECT_GT(perftChecked(board, 3, fault), 0u);
  EXPECT_FALSE(fault.found);
}
