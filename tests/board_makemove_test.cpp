// Make and take back: state changes, castling refusals, en passant, pins.
#include <gtest/gtest.h>

#include <memory>

#include "board_test_helpers.h"

using namespace boardtest;

using BoardMakeMove = BoardTest;

TEST_F(BoardMakeMove, DoublePushAndTakeBackRestoreExactly) {
  const Snapshot before = snapshot();
  Move m;
  ASSERT_TRUE(findMove("e2e4", m));
  EXPECT_EQ(m.bits, 24);
  UndoRecord undo;
  ASSERT_TRUE(makeMove(board, m, undo));
  EXPECT_EQ(board.enPassantSquare, sq("e3"));
  EXPECT_EQ(board.fiftyCounter, 0);
  EXPECT_EQ(board.sideToMove, Dark);
  EXPECT_EQ(board.PieceAr[12], sq("e4"));
  EXPECT_TRUE(boardIsConsistent(board));
  takeBack(board, m, undo);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(boardIsConsistent(board));
}

TEST_F(BoardMakeMove, CastlingRefusals) {
  struct Case {
    const char* fen;
    const char* move;
    bool legal;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/6b1/4K2R w K - 0 1", "e1g1", false},    // f1 attacked by a bishop
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
      {"4k3/8/8/8/8/8/5n2/R3K3 w Q - 0 1", "e1c1", false},    // in check from a knight
      {"4k3/8/8/8/8/8/8/1r2K2R w K - 0 1", "e1g1", false},    // in check from a rook
      {"4k3/8/8/8/8/8/8/R3K1r1 w Q - 0 1", "e1c1", false},    // g1 rook gives check
      {"4k3/8/8/8/8/2n5/8/R3K3 w Q - 0 1", "e1c1", false},    // knight on c3 covers d1
      {"4k3/8/8/8/8/n7/8/R3K3 w Q - 0 1", "e1c1", true},      // only b1 attacked: allowed
      {"r3k3/8/8/8/8/8/8/2R1K3 b q - 0 1", "e8c8", false},    // c8 attacked
      {"r3k3/8/8/8/8/8/8/1R2K3 b q - 0 1", "e8c8", true},     // b8 attacked only
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    const Snapshot before = snapshot();
    Move m;
    ASSERT_TRUE(findMove(c.move, m)) << c.fen;
    ASSERT_EQ(m.bits, Castle);
    UndoRecord undo;
    EXPECT_EQ(makeMove(board, m, undo), c.legal) << c.fen;
    if (c.legal) {
      const bool light = board.sideToMove == Dark;
      const bool kingSide = m.to == sq("g1") || m.to == sq("g8");
      const int rookTo = m.to + (kingSide ? -1 : 1);
      EXPECT_EQ(board.piece[rookTo], Rook) << c.fen;
      EXPECT_EQ(board.castleRights & (light ? 16 : 32), light ? 16 : 32);
      EXPECT_TRUE(boardIsConsistent(board)) << c.fen;
      takeBack(board, m, undo);
    }
    EXPECT_EQ(snapshot(), before) << c.fen;
  }
}

TEST_F(BoardMakeMove, CastlingRightsAndMarks) {
  ASSERT_TRUE(loadFen(board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  Move m;
  UndoRecord undo;
  ASSERT_TRUE(findMove("e1g1", m));
  ASSERT_TRUE(makeMove(board, m, undo));
  EXPECT_EQ(board.castleRights, 16 | 4 | 8);
  // Rook a8 takes a1: both queen sides go, the mark survives; then a King and a Rook move.
  ASSERT_TRUE(loadFen(board, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"));
  board.castleRights |= 16;
  ASSERT_TRUE(findMove("a8a1", m));
  ASSERT_TRUE(makeMove(board, m, undo));
  EXPECT_EQ(board.castleRights, 16 | 4 | 1);
  ASSERT_TRUE(findMove("e1d2", m));
  ASSERT_TRUE(makeMove(board, m, undo));
  EXPECT_EQ(board.castleRights, 16 | 4);
  ASSERT_TRUE(findMove("h8h7", m));
  ASSERT_TRUE(makeMove(board, m, undo));
  EXPECT_EQ(board.castleRights, 16);
}

TEST_F(BoardMakeMove, EnPassantEmptiesAndRestoresThePawn) {
  ASSERT_TRUE(loadFen(board, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
  const Snapshot before = snapshot();
  const int victimSlot = board.PieceArIndex[sq("d5")];
  Move m;
  ASSERT_TRUE(findMove("e5d6", m));
  ASSERT_EQ(m.bits, 21);
  UndoRecord undo;
  ASSERT_TRUE(makeMove(board, m, undo));
  EXPECT_EQ(board.piece[sq("d5")], Empty);
  EXPECT_EQ(board.color[sq("d5")], Empty);
  EXPECT_EQ(board.PieceArIndex[sq("d5")], -1);
  EXPECT_EQ(board.PieceAr[victimSlot], OffBoard);
  EXPECT_EQ(undo.capturedPosition, victimSlot);
  EXPECT_EQ(undo.capturedKind, Empty);
  EXPECT_TRUE(boardIsConsistent(board));
  takeBack(board, m, undo);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(BoardMakeMove, PromotionCaptureTakesBack) {
  ASSERT_TRUE(loadFen(board, "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1"));
  const Snapshot before = snapshot();
  const int pawnSlot = board.PieceArIndex[sq("e7")];
  Move m;
  ASSERT_TRUE(findMove("e7d8", m, Knight));
  EXPECT_EQ(m.bits, 49);
  UndoRecord undo;
  ASSERT_TRUE(makeMove(board, m, undo));
  EXPECT_EQ(board.piece[sq("d8")], Knight);
  EXPECT_EQ(board.color[sq("d8")], Light);
  EXPECT_EQ(board.PieceAr[pawnSlot], sq("d8"));
  takeBack(board, m, undo);
  EXPECT_EQ(board.piece[sq("e7")], Pawn);
  EXPECT_EQ(board.piece[sq("d8")], Rook);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(BoardMakeMove, PinnedPieceAndOwnKingIntoCheckRefused) {
  ASSERT_TRUE(loadFen(board, "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1"));
  const Snapshot before = snapshot();
  Move m;
  UndoRecord undo;
  ASSERT_TRUE(findMove("e2d3", m));
  EXPECT_FALSE(makeMove(board, m, undo));
  EXPECT_EQ(snapshot(), before);
  ASSERT_TRUE(findMove("e1d1", m));
  EXPECT_TRUE(makeMove(board, m, undo));
  takeBack(board, m, undo);
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/3rK3 w - - 0 1"));
  EXPECT_TRUE(inCheck(board, Light));
  EXPECT_FALSE(inCheck(board, Dark));
  ASSERT_TRUE(findMove("e1f1", m));
  EXPECT_FALSE(makeMove(board, m, undo));
  ASSERT_TRUE(findMove("e1d1", m));
  EXPECT_TRUE(makeMove(board, m, undo));
}

TEST_F(BoardMakeMove, AttackTestFindsOccupiedTargetsAndIgnoresSquare64) {
  // Rook sees through empty squares to the first piece only.
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/R2n3p/8/8/4K3 w - - 0 1"));
  EXPECT_TRUE(isAttacked(board, sq("d4"), Light));
  EXPECT_FALSE(isAttacked(board, sq("h4"), Light));
  EXPECT_TRUE(isAttacked(board, sq("a1"), Light));
  // Dark pawn on h4 attacks g3 only.
  EXPECT_TRUE(isAttacked(board, sq("g3"), Dark));
  EXPECT_FALSE(isAttacked(board, sq("h3"), Dark));
  EXPECT_FALSE(isAttacked(board, OffBoard, Light));
  EXPECT_FALSE(isAttacked(board, OffBoard, Dark));
}

TEST_F(BoardMakeMove, CapturingAnUnlistedSecondKingEndsExactRoundTripsUntilReset) {
  // Edit mode lists one king a colour: the a8 king keeps the slot the h8 one took.
  clearBoard(board);
  putPiece(board, King, sq("e1"), Light);
  putPiece(board, Rook, sq("a1"), Light);
  putPiece(board, King, sq("a8"), Dark);
  putPiece(board, King, sq("h8"), Dark);
  Move m;
  ASSERT_TRUE(findMove("a1a8", m));
  UndoRecord undo;
  ASSERT_TRUE(makeMove(board, m, undo));
  takeBack(board, m, undo);
  EXPECT_FALSE(makeTakeBackRestores(board));
  // The flag stays for this board (and its copies) until a new position is set up.
  auto copy = std::make_unique<Board>();
  copyBoard(*copy, board);
  EXPECT_FALSE(makeTakeBackRestores(*copy));
  clearBoard(*copy);
  EXPECT_TRUE(makeTakeBackRestores(*copy));
  copyBoard(*copy, board);
  ASSERT_TRUE(loadFen(*copy, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  EXPECT_TRUE(makeTakeBackRestores(*copy));
  resetBoard(board);
  EXPECT_TRUE(makeTakeBackRestores(board));
}
