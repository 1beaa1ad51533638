// Game record: repetition counting, close-up after game captures, take-backs.
#include <gtest/gtest.h>

#include "board_test_helpers.h"
#include "eval/eval.h"

using namespace boardtest;

class BoardRecord : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    board.gameMoveText.clear();
  }
};

TEST_F(BoardRecord, ResetLeavesOneEntry) {
  EXPECT_EQ(board.gameRecordCount, 1);
  EXPECT_EQ(board.repeatListCount, 0);
  EXPECT_EQ(board.GameRecord[0].moveBits, 0);
  EXPECT_TRUE(samePosition(board.GameRecord[0]));
  EXPECT_EQ(board.PieceAr[board.lightBegin], sq("e1"));
  EXPECT_EQ(board.PieceAr[board.darkBegin], sq("e8"));
  EXPECT_TRUE(board.gameMoveText.empty());
}

TEST_F(BoardRecord, KnightShuffleDrawAfterTenthMove) {
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  int drawAt = 0;
  for (int n = 1; n <= 12 && drawAt == 0; ++n) {
    Move m;
    UndoRecord undo;
    ASSERT_TRUE(findMove(cycle[(n - 1) % 4], m));
    ASSERT_TRUE(makeMove(m, undo));
    if (inRepeatList()) drawAt = n;  // tested before the move is recorded, as the move handler does
    recordGameMove(m);
    if (n == 4) {
      EXPECT_EQ(board.repeatListCount, 0) << "the initial position is entry 0, never tried";
    } else if (n == 8) {
      EXPECT_EQ(board.repeatListCount, 4);
    } else if (n == 9) {
      EXPECT_EQ(board.repeatListCount, 5);
    }
  }
  EXPECT_EQ(drawAt, 10);
  EXPECT_EQ(board.gameMoveText, "g1f3g8f6f3g1f6g8g1f3g8f6f3g1f6g8g1f3g8f6");
}

TEST_F(BoardRecord, CastlingRightsDoNotMakePositionsDifferent) {
  for (const char* m : {"g1f3", "g8f6", "h1g1", "h8g8", "g1h1", "g8h8"}) ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.castleRights, 2 | 8);
  EXPECT_EQ(board.repeatListCount, 1);
}

TEST_F(BoardRecord, IrreversibleMoveEndsTheScanAndEmptiesTheList) {
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"}) ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.repeatListCount, 2);
  ASSERT_TRUE(playMove("e2e4"));
  EXPECT_EQ(board.repeatListCount, 0);
  EXPECT_EQ(board.GameRecord[7].moveBits, 24);
  // The entry reached by the irreversible move is still compared (the last one tried).
  for (const char* m : {"f6g8", "f3g1", "g8f6", "g1f3"}) ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.repeatListCount, 1);
}

TEST_F(BoardRecord, GameCaptureClosesUpListsAndPopRestores) {
  for (const char* m : {"e2e4", "d7d5"}) ASSERT_TRUE(playMove(m));
  const Snapshot beforeCapture = snapshot();
  ASSERT_TRUE(playMove("e4d5"));
  EXPECT_EQ(board.darkBegin, 16);
  EXPECT_EQ(board.rangeEnd, 31);
  EXPECT_TRUE(boardIsConsistent());
  // The Dark pawns after d7 moved one slot forward, keeping their order.
  EXPECT_EQ(board.PieceAr[27], sq("e7"));
  EXPECT_EQ(board.PieceArIndex[sq("h7")], 30);
  EXPECT_EQ(board.GameRecord[3].rangeEnd, 31);
  ASSERT_TRUE(playMove("d8d5"));  // a capture of the Light range closes it up too
  EXPECT_EQ(board.darkBegin, 15);
  EXPECT_EQ(board.rangeEnd, 30);
  EXPECT_TRUE(boardIsConsistent());
  popGameMove();
  popGameMove();
  EXPECT_EQ(snapshot(), beforeCapture);
  EXPECT_EQ(board.piece[sq("d5")], Pawn);
  EXPECT_EQ(board.color[sq("d5")], Dark);
  EXPECT_EQ(board.PieceArIndex[sq("d5")], 27);
  EXPECT_TRUE(boardIsConsistent());
  EXPECT_EQ(board.gameMoveText, "e2e4d7d5");
  EXPECT_EQ(board.gameRecordCount, 3);
}

TEST_F(BoardRecord, PopOnEmptyArchiveChangesNothing) {
  const Snapshot before = snapshot();
  popGameMove();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(board.gameRecordCount, 1);
  ASSERT_TRUE(playMove("e2e4"));
  popGameMove();
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(board.gameMoveText.empty());
}

TEST_F(BoardRecord, TakingBackARepeatedPositionDropsTheNewestListEntry) {
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"})
    ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.repeatListCount, 6);
  EXPECT_TRUE(inRepeatList());
  popGameMove();
  EXPECT_EQ(board.repeatListCount, 5);
}

TEST_F(BoardRecord, CountsWrapAround) {
  // Shuffle the knights for 300 half-moves: the record count wraps at 256.
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int n = 0; n < 300; ++n) ASSERT_TRUE(playMove(cycle[n % 4]));
  EXPECT_EQ(board.gameRecordCount, (1 + 300) % GameRecordSize);
  EXPECT_GE(board.repeatListCount, 0);
  EXPECT_LT(board.repeatListCount, RepeatListSize);
}
