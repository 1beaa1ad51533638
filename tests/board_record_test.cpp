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
  EXPECT_TRUE(samePosition(board, board.GameRecord[0]));
  EXPECT_EQ(board.PieceAr[board.lightBegin], sq("e1"));
  EXPECT_EQ(board.PieceAr[board.darkBegin], sq("e8"));
  EXPECT_TRUE(board.gameMoveText.empty());
}

TEST_F(BoardRecord, KnightShuffleDrawAtThirdOccurrence) {
  // The initial position occurs at plies 0, 4 and 8: the draw is seen at the
  // eighth move. Entry 0 of both lists counts like any other.
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  int drawAt = 0;
  for (int n = 1; n <= 12 && drawAt == 0; ++n) {
    Move m;
    UndoRecord undo;
    ASSERT_TRUE(findMove(cycle[(n - 1) % 4], m));
    ASSERT_TRUE(makeMove(board, m, undo));
    if (inRepeatList(board)) drawAt = n;  // tested before the move is recorded, as the move handler does
    recordGameMove(board, m);
    if (n == 3) {
      EXPECT_EQ(board.repeatListCount, 0);
    } else if (n == 4) {
      EXPECT_EQ(board.repeatListCount, 1) << "the initial position is entry 0 and is tried";
    }
  }
  EXPECT_EQ(drawAt, 8);
  EXPECT_EQ(board.repeatListCount, 5);
  EXPECT_EQ(board.gameMoveText, "g1f3g8f6f3g1f6g8g1f3g8f6f3g1f6g8");
}

TEST_F(BoardRecord, SetUpPositionIsEntryZeroAndRepeats) {
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/4K2R w - - 0 1"));
  for (const char* m : {"e1d1", "e8d8", "d1e1", "d8e8", "e1d1", "e8d8", "d1e1"}) ASSERT_TRUE(playMove(m));
  Move last;
  UndoRecord undo;
  ASSERT_TRUE(findMove("d8e8", last));
  ASSERT_TRUE(makeMove(board, last, undo));
  EXPECT_TRUE(inRepeatList(board)) << "third occurrence of the set-up position";
}

// Makes the move and asks whether it brings a third occurrence, as the move
// handlers do before recording it; then records it.
bool thirdOccurrenceAfter(const char* text) {
  Move m;
  UndoRecord undo;
  if (!findMove(board, text, m) || !makeMove(board, m, undo)) ADD_FAILURE() << "cannot play " << text;
  const bool third = inRepeatList(board);
  recordGameMove(board, m);
  return third;
}

TEST_F(BoardRecord, CastlingRightsMakePositionsDifferent) {
  // After the rooks' round trip the pieces stand as after g8f6, but both
  // king-side rights are gone: a new position. On the second trip the plies
  // after h8g8, g1h1 and g8h8 repeat, not the one after h1g1 (Black kept its
  // king-side right the first time).
  for (const char* m : {"g1f3", "g8f6", "h1g1", "h8g8", "g1h1", "g8h8"}) ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.castleRights, 2 | 8);
  EXPECT_EQ(board.repeatListCount, 0);
  ASSERT_TRUE(playMove("h1g1"));
  EXPECT_EQ(board.repeatListCount, 0);
  for (const char* m : {"h8g8", "g1h1", "g8h8"}) ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.repeatListCount, 3);

  // An edited board keeps right bits whose Rooks are gone: they can never be
  // used, so the Kings' round trip that clears them still repeats the position.
  clearBoard(board);
  ASSERT_TRUE(putPiece(board, King, sq("e1"), Light) && putPiece(board, King, sq("e8"), Dark));
  board.castleRights = 15;
  startGameRecord(board);
  for (const char* m : {"e1d1", "e8d8", "d1e1", "d8e8"}) ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.castleRights, 0);
  EXPECT_EQ(board.repeatListCount, 1);
}

TEST_F(BoardRecord, GameOfTheFalseClaimHasNoThirdOccurrence) {
  // The position after 12.Qe5 stood with Black's castling rights, after 14.Qe5
  // and 16.Qe5 without them: twice, not three times. The one after 12...Kf8
  // comes for the third time with 16...Kf8.
  ASSERT_TRUE(testsupport::playMoves({"d2d4", "g8f6", "c2c4", "e7e6", "b1c3", "d7d5", "c1g5", "f8e7", "e2e3", "f6e4",
                         "g5e7", "d8e7", "c4d5", "e4c3", "b2c3", "e6d5", "d1b3", "e7e4", "e1c1", "e4h4",
                         "b3d5", "h4f2", "d5e5", "e8f8", "e5c5", "f8e8", "c5e5", "e8f8", "e5c5", "f8e8"}));
  EXPECT_FALSE(thirdOccurrenceAfter("c5e5"));
  EXPECT_TRUE(thirdOccurrenceAfter("e8f8"));
}

TEST_F(BoardRecord, KnightsThatSwappedSquaresGiveTheSamePosition) {
  // The knights of b1 and g1 trade places in six moves each way, so their list
  // slots are swapped: still the set-up position, here for the second time.
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1"));
  for (const char* m : {"g1f3", "e8d8", "b1c3", "d8e8", "f3d2", "e8d8", "c3e2", "d8e8", "d2b1", "e8d8", "e2g1"})
    ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.repeatListCount, 0);
  EXPECT_FALSE(thirdOccurrenceAfter("d8e8"));
  EXPECT_EQ(board.repeatListCount, 1);
  for (const char* m : {"e1d1", "e8d8", "d1e1"}) EXPECT_FALSE(thirdOccurrenceAfter(m)) << m;
  EXPECT_TRUE(thirdOccurrenceAfter("d8e8"));
}

TEST_F(BoardRecord, EnPassantSquareCountsOnlyWhereAPawnCanCaptureOntoIt) {
  const struct {
    const char* fen;
    int repeatsAfterShuffle;  // repeat-list entries once the knights are back
  } cases[] = {
      // 1.e4 beside no Black pawn: the position after it comes back without the square.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1},
      // The d4 pawn could take on e3 only right after e2e4.
      {"rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(loadFen(board, c.fen));
    ASSERT_TRUE(testsupport::playMoves({"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"}));
    EXPECT_EQ(board.repeatListCount, c.repeatsAfterShuffle) << c.fen;
  }
}

TEST_F(BoardRecord, IrreversibleMoveEndsTheScanAndEmptiesTheList) {
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"}) ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.repeatListCount, 3);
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
  EXPECT_TRUE(boardIsConsistent(board));
  // The Dark pawns after d7 moved one slot forward, keeping their order.
  EXPECT_EQ(board.PieceAr[27], sq("e7"));
  EXPECT_EQ(board.PieceArIndex[sq("h7")], 30);
  EXPECT_EQ(board.GameRecord[3].rangeEnd, 31);
  ASSERT_TRUE(playMove("d8d5"));  // a capture of the Light range closes it up too
  EXPECT_EQ(board.darkBegin, 15);
  EXPECT_EQ(board.rangeEnd, 30);
  EXPECT_TRUE(boardIsConsistent(board));
  popGameMove(board);
  popGameMove(board);
  EXPECT_EQ(snapshot(), beforeCapture);
  EXPECT_EQ(board.piece[sq("d5")], Pawn);
  EXPECT_EQ(board.color[sq("d5")], Dark);
  EXPECT_EQ(board.PieceArIndex[sq("d5")], 27);
  EXPECT_TRUE(boardIsConsistent(board));
  EXPECT_EQ(board.gameMoveText, "e2e4d7d5");
  EXPECT_EQ(board.gameRecordCount, 3);
}

TEST_F(BoardRecord, PopOnEmptyArchiveChangesNothing) {
  const Snapshot before = snapshot();
  popGameMove(board);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(board.gameRecordCount, 1);
  ASSERT_TRUE(playMove("e2e4"));
  popGameMove(board);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(board.gameMoveText.empty());
}

TEST_F(BoardRecord, TakingBackARepeatedPositionDropsTheNewestListEntry) {
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"})
    ASSERT_TRUE(playMove(m));
  EXPECT_EQ(board.repeatListCount, 7);
  EXPECT_TRUE(inRepeatList(board));
  popGameMove(board);
  EXPECT_EQ(board.repeatListCount, 6);
}

TEST_F(BoardRecord, FullRecordTakesNoMoreAndTakesBack) {
  // A knight shuffle fills the whole record: nothing wraps, every ply can be
  // taken back, and repetitions are still seen at the end.
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  const Snapshot initial = snapshot();
  int n = 0;
  while (!gameRecordFull(board)) ASSERT_TRUE(playMove(cycle[n++ % 4]));
  EXPECT_EQ(n, GameRecordSize - 1);
  EXPECT_EQ(board.gameRecordCount, GameRecordSize);
  EXPECT_EQ(board.repeatListCount, GameRecordSize - 4);  // every ply from the fourth repeats
  EXPECT_TRUE(inRepeatList(board));
  const Snapshot full = snapshot();
  const std::string text = board.gameMoveText;
  Move m;
  UndoRecord undo;
  ASSERT_TRUE(findMove(cycle[n % 4], m));
  ASSERT_TRUE(makeMove(board, m, undo));
  recordGameMove(board, m);  // refused: the caller should have asked first
  EXPECT_EQ(board.gameRecordCount, GameRecordSize);
  EXPECT_EQ(board.gameMoveText, text);
  takeBack(board, m, undo);
  EXPECT_EQ(snapshot(), full);
  for (int k = 0; k < 5; ++k) popGameMove(board);
  ASSERT_TRUE(playMove(cycle[(n - 5) % 4]));  // the move taken back, played again
  EXPECT_EQ(board.gameRecordCount, GameRecordSize - 4);
  EXPECT_TRUE(inRepeatList(board));
  while (board.gameRecordCount > 1) popGameMove(board);
  EXPECT_EQ(board.repeatListCount, 0);
  EXPECT_TRUE(board.gameMoveText.empty());
  EXPECT_EQ(snapshot(), initial);
}
