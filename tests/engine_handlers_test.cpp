// Engine command handlers called directly: typed moves, draw offer, hint, edit
// mode, setboard, take-backs and the heartbeat calibration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "board/board.h"
#include "game_board.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/options.h"
#include "engine/uci.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"
#include "search/search.h"
#include "support.h"

namespace {

using testsupport::captureStdout;

int sq(const char* text) { return squareFromText(text); }

EngineMessage* message(int type) { return new EngineMessage(type); }

EngineMessage* userMove(const char* text, int promote = -1) {
  EngineMessage* m = message(UserMove);
  m->fromSquare = sq(text);
  m->toSquare = sq(text + 2);
  m->promote = promote;
  return m;
}

struct Handled {
  HandleOutcome outcome;
  std::string out;
};

Handled handle(EngineMessage* m) {
  Handled h;
  h.out = captureStdout([&] { h.outcome = handleMessage(m); });
  return h;
}

class EngineHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    commandQueue.clear();
    resetBoard(board);
    searchThread.ResetSearcher(board);
    game.EngineActive = true;
    game.EngineSide = Dark;
    game.MoveNumber = 1;
    game.EditMode = false;
    game.EditColour = Light;
    game.AnalysisDone = false;
    searchThread.Pondering = false;
    book.inBook = false;
    game.SearchedScoreKnown = false;
    game.PositionRefused = false;
    stopKeepingConsoleClocks();
  }
};

TEST_F(EngineHandlers, TypedMovesRaiseTheMoveNumberAfterBlack) {
  EXPECT_EQ(handle(userMove("e2e4")).outcome.replyText, "Engine: valid move from:52 to:36 promote: -1 ");
  EXPECT_EQ(game.MoveNumber, 1);
  EXPECT_EQ(board.sideToMove, Dark);
  game.AnalysisDone = true;
  handle(userMove("e7e5"));
  EXPECT_EQ(game.MoveNumber, 2);
  EXPECT_FALSE(game.AnalysisDone);
  EXPECT_EQ(board.gameRecordCount, 3);
  EXPECT_EQ(board.gameMoveText, "e2e4e7e5");
}

TEST_F(EngineHandlers, TypedMoveErrorsChangeNothing) {
  Handled notFound = handle(userMove("e2e5"));
  EXPECT_EQ(notFound.out, "Illegal Move: Could not find it in our generated move list\n");
  EXPECT_EQ(notFound.outcome.replyText, "Move not found in generated moves");

  ASSERT_TRUE(loadFen(board, "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1"));
  const std::string before = boardToFen(board);
  Handled pinned = handle(userMove("e2d3"));
  EXPECT_EQ(pinned.out, "Illegal Move: Could not make it\n");
  EXPECT_EQ(pinned.outcome.replyText, "Move not doable - maybe in-check");
  EXPECT_EQ(boardToFen(board), before);
  EXPECT_EQ(board.gameRecordCount, 1);

  // A full game record takes no further move; a take-back makes room again.
  const char* shuffle[] = {"e1d1", "e8d8", "d1e1", "d8e8"};
  for (int i = 0; !gameRecordFull(board); ++i) ASSERT_TRUE(testsupport::playMoves({shuffle[i % 4]}));
  const std::string full = boardToFen(board);
  Handled refused = handle(userMove("d8e8"));  // 4095 moves: the last was d1e1
  EXPECT_EQ(refused.out, "Illegal Move: Could not make it\n");
  EXPECT_EQ(refused.outcome.replyText, "Game record full");
  EXPECT_EQ(boardToFen(board), full);
  handle(message(Undo));
  EXPECT_EQ(handle(userMove("d1e1")).outcome.replyText.rfind("Engine: valid move", 0), 0u);
}

TEST_F(EngineHandlers, PromotionWithoutLetterIsTheQueen) {
  const struct {
    int promote;
    int kind;
  } cases[] = {{-1, Queen}, {Knight, Knight}, {Rook, Rook}};
  for (const auto& c : cases) {
    ASSERT_TRUE(loadFen(board, "8/4P3/8/8/8/k7/8/K7 w - - 0 1"));
    handle(userMove("e7e8", c.promote));
    EXPECT_EQ(board.piece[sq("e8")], c.kind) << c.promote;
    EXPECT_EQ(board.color[sq("e8")], Light);
  }
}

TEST_F(EngineHandlers, KnightShuffleIsDrawnAtTheEighthMove) {
  // The initial position returns at plies 4 and 8: the eighth move is the third occurrence.
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(handle(userMove(shuffle[i % 4])).out, "") << i;
    EXPECT_TRUE(game.EngineActive);
  }
  EXPECT_EQ(handle(userMove(shuffle[7 % 4])).out, "1/2-1/2 {Draw by repetition}\n");
  EXPECT_FALSE(game.EngineActive);
  EXPECT_EQ(board.gameRecordCount, 9);  // the move is recorded after the test
}

TEST_F(EngineHandlers, DrawIsAcceptedOnlyBelowTheThreshold) {
  game.SearchedScoreKnown = true;
  game.SearchedScore = -4000;
  Handled refused = handle(message(DrawOffer));
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.outcome.replyText, "");
  EXPECT_TRUE(game.EngineActive);

  game.SearchedScore = -4001;
  Handled accepted = handle(message(DrawOffer));
  EXPECT_EQ(accepted.out, "offer draw\n");
  EXPECT_EQ(accepted.outcome.replyText, "offer draw\n");
  EXPECT_FALSE(game.EngineActive);
}

TEST_F(EngineHandlers, DrawWithoutASearchedScoreIsDeclined) {
  // Before any search (the reset PV's filler score is no search result), and
  // after new, setboard, edit or a take-back, which leave the score behind.
  EXPECT_EQ(handle(message(DrawOffer)).out, "");
  const int clearing[] = {NewGame, SetBoard, EnterEdit, Undo, Remove};
  for (int type : clearing) {
    game.SearchedScoreKnown = true;
    game.SearchedScore = -20000;
    EngineMessage* m = message(type);
    m->fenText = "k7/8/1K6/8/8/8/8/7R b - - 0 1";
    handle(m);
    game.EditMode = false;
    EXPECT_EQ(handle(message(DrawOffer)).out, "") << type;
    EXPECT_TRUE(game.EngineActive) << type;
  }
}

TEST_F(EngineHandlers, HintNeedsTwoPvMovesAndCarriesThePromotion) {
  Handled none = handle(message(Hint));
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.outcome.replyText, "");

  ASSERT_TRUE(loadFen(board, "8/4P3/8/8/8/k7/8/K7 w - - 0 1"));
  Move promotion{};
  promotion.from = static_cast<uint8_t>(sq("e7"));
  promotion.to = static_cast<uint8_t>(sq("e8"));
  promotion.promote = Queen;
  promotion.bits = PawnMove | Promotion;
  searchThread.searcher.pv[0][1].move = promotion;
  searchThread.searcher.pvLength[0] = 2;
  Handled h = handle(message(Hint));
  EXPECT_EQ(h.out, "Hint: e7e8q\n");
  EXPECT_EQ(h.outcome.replyText, "Hint: e7e8q\n");

  // A reply that is no legal move of the current position is no hint.
  ASSERT_TRUE(loadFen(board, "8/4P3/8/8/8/k7/8/K7 b - - 0 1"));
  EXPECT_EQ(handle(message(Hint)).out, "");
  ASSERT_TRUE(loadFen(board, "4r3/4P3/8/8/8/k7/8/K7 w - - 0 1"));
  EXPECT_EQ(handle(message(Hint)).out, "");
}

TEST_F(EngineHandlers, HintInBookIsTheBookMove) {
  book.inBook = true;
  book.currentLine = "e2e4e7e5g1f3b8c6";
  handle(userMove("e2e4"));
  EXPECT_EQ(handle(message(Hint)).out, "Hint: e7e5\n");
  handle(userMove("d7d5"));  // off the line
  EXPECT_EQ(handle(message(Hint)).out, "");
  book.currentLine.clear();
}

TEST_F(EngineHandlers, StateCommandsAndTheirReplies) {
  EngineMessage* level = message(Level);
  level->levelMoves = 40;
  level->levelBase = 5;
  level->levelIncrement = 2;
  EXPECT_EQ(handle(level).outcome.replyText, "Engine: Level 40 5 2");
  EXPECT_EQ(game.clock.levelMoves, 40);
  EXPECT_EQ(game.clock.levelBase, 475);
  EXPECT_EQ(game.clock.levelIncrement, 190);
  // A fractional increment counts, rounded to the allocation's unit (seconds x 95).
  for (const auto& [ms, expected] : {std::pair{100, 10}, std::pair{10, 1}, std::pair{999, 95}}) {
    EngineMessage* fraction = message(Level);
    fraction->levelBase = 10;
    fraction->levelIncrementMs = ms;
    handle(fraction);
    EXPECT_EQ(game.clock.levelIncrement, expected) << ms;
  }

  EngineMessage* rating = message(Rating);
  rating->rating1 = 2100;
  rating->rating2 = 1900;
  EXPECT_EQ(handle(rating).outcome.replyText, "Engine: rating 2100 1900 ");
  EXPECT_EQ(game.EngineRating, 2100);
  EXPECT_EQ(game.OpponentRating, 1900);

  EXPECT_EQ(handle(message(SetBlack)).outcome.replyText, "BLACK set to move - Engine playing white");
  EXPECT_EQ(board.sideToMove, Dark);
  EXPECT_EQ(game.EngineSide, Light);
  EXPECT_EQ(handle(message(Go)).outcome.replyText, "Go kelvo, go!");
  EXPECT_EQ(game.EngineSide, Dark);
  EXPECT_TRUE(game.EngineActive);

  EXPECT_EQ(handle(message(Analyze)).outcome.replyText, "Analysis mode entered");
  EXPECT_TRUE(game.AnalysisMode);
  EXPECT_FALSE(game.EngineActive);
  handle(message(ExitAnalysis));
  EXPECT_FALSE(game.AnalysisMode);

  EXPECT_EQ(handle(message(FritzMode)).outcome.replyText, "Engine: Not handled command: 3");
  Handled quit = handle(message(Quit));
  EXPECT_TRUE(quit.outcome.stop);
  EXPECT_EQ(quit.out, "Engine: Bye-bye 5 ****************\n");
  EXPECT_EQ(quit.outcome.replyText, "Quiting");
}

TEST_F(EngineHandlers, RemoveTakesBackTwoMovesAndUndoOne) {
  for (const char* m : {"e2e4", "e7e5", "g1f3"}) handle(userMove(m));
  game.MoveNumber = 2;
  EXPECT_EQ(handle(message(Remove)).outcome.replyText, "A REMOVE processed");
  EXPECT_EQ(game.MoveNumber, 1);
  EXPECT_EQ(board.sideToMove, Dark);
  EXPECT_EQ(handle(message(Undo)).outcome.replyText, "An UNDO processed");
  EXPECT_EQ(boardToFen(board), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(game.MoveNumber, 1);
  handle(message(Remove));  // nothing left to take back: the count stays
  EXPECT_EQ(game.MoveNumber, 1);

  // Taking back a Dark move lowers the move number, a Light one does not.
  for (const char* m : {"e2e4", "e7e5", "g1f3"}) handle(userMove(m));
  EXPECT_EQ(game.MoveNumber, 2);
  handle(message(Undo));
  EXPECT_EQ(game.MoveNumber, 2);
  handle(message(Undo));
  EXPECT_EQ(game.MoveNumber, 1);
  EXPECT_EQ(board.sideToMove, Dark);
}

TEST_F(EngineHandlers, UndoAfterBlackRestoresBlackToMove) {
  handle(message(SetBlack));
  handle(userMove("e7e5"));
  handle(message(Undo));
  EXPECT_EQ(board.sideToMove, Dark);
  EXPECT_EQ(boardToFen(board), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
}

TEST_F(EngineHandlers, MoveNowWhenIdleKeepsForceMode) {
  handle(message(Force));
  handle(message(MoveNow));
  EXPECT_FALSE(game.EngineActive);
}

TEST_F(EngineHandlers, AnalysisExitGivesBackTheEnginesSide) {
  game.EngineSide = Dark;
  handle(message(Analyze));
  game.EngineSide = Light;  // analysis of a White move
  handle(message(NewGame));
  game.EngineSide = Light;
  handle(message(ExitAnalysis));
  EXPECT_EQ(game.EngineSide, Dark);
  EXPECT_FALSE(game.AnalysisMode);
  // Every change of the analysed position asks for a new analysis.
  for (int type : {Undo, Remove, SetWhite, SetBlack}) {
    game.AnalysisDone = true;
    handle(message(type));
    EXPECT_FALSE(game.AnalysisDone) << type;
  }
}

TEST_F(EngineHandlers, LeavingEditChecksThePosition) {
  auto put = [](int kind, const char* square) {
    EngineMessage* m = message(EditPutPiece);
    m->pieceKind = kind;
    m->editSquare = sq(square);
    return handle(m).out;
  };
  const struct {
    const char* name;
    std::vector<std::pair<int, const char*>> light, dark;
    bool possible;
  } cases[] = {
      {"kings only", {{King, "e1"}}, {{King, "e8"}}, true},
      {"no light king", {{Queen, "d1"}}, {{King, "e8"}}, false},
      {"side not to move in check", {{King, "e1"}, {Rook, "e7"}}, {{King, "e8"}}, false},
  };
  for (const auto& c : cases) {
    handle(message(EnterEdit));
    handle(message(EditClearBoard));
    game.EditColour = Light;
    for (const auto& [kind, square] : c.light) put(kind, square);
    game.EditColour = Dark;
    for (const auto& [kind, square] : c.dark) put(kind, square);
    board.sideToMove = Light;
    const Handled left = handle(message(LeaveEdit));
    EXPECT_EQ(left.out, c.possible ? "" : "tellusererror Illegal position\n") << c.name;
    EXPECT_EQ(game.PositionRefused, !c.possible) << c.name;
  }
  // The refused position plays no moves; a new position ends the refusal.
  EXPECT_EQ(handle(userMove("e1d1")).out, "Illegal Move: Could not find it in our generated move list\n");
  handle(message(NewGame));
  EXPECT_FALSE(game.PositionRefused);

  // Pieces the lists cannot hold are refused, not dropped (White has 16 at the start).
  handle(message(EnterEdit));
  EXPECT_EQ(put(King, "a1"), "Error (Illegal piece placement)\n");  // a second White king
  EXPECT_EQ(put(Queen, "a3"), "Error (Illegal piece placement)\n");  // a seventeenth piece
  EXPECT_EQ(board.piece[sq("a3")], Empty);
  EXPECT_EQ(put(Queen, "a2"), "");  // replacing a piece adds none
  EXPECT_EQ(board.piece[sq("a1")], Rook);
  handle(message(LeaveEdit));
  EXPECT_TRUE(boardIsConsistent(board));
  game.EditMode = false;
}

// Sets up a position in edit mode, White to move, and leaves it; the output of leaving.
std::string editPosition(const std::vector<std::pair<int, const char*>>& light,
                         const std::vector<std::pair<int, const char*>>& dark) {
  handle(message(EnterEdit));
  handle(message(EditClearBoard));
  for (const auto* pieces : {&light, &dark}) {
    game.EditColour = pieces == &light ? Light : Dark;
    for (const auto& [kind, square] : *pieces) {
      EngineMessage* m = message(EditPutPiece);
      m->pieceKind = kind;
      m->editSquare = sq(square);
      handle(m);
    }
  }
  board.sideToMove = Light;
  return handle(message(LeaveEdit)).out;
}

TEST_F(EngineHandlers, ChangingTheSideToMoveChecksThePositionAgain) {
  const char* const Refused = "tellusererror Illegal position\n";
  // Black to move would leave White's King in check by the queen.
  EXPECT_EQ(editPosition({{King, "h1"}}, {{Queen, "g2"}, {King, "f3"}}), "");
  EXPECT_EQ(handle(message(SetBlack)).out, Refused);
  EXPECT_TRUE(game.PositionRefused);
  EXPECT_EQ(handle(userMove("g2g1")).out, "Illegal Move: Could not find it in our generated move list\n");
  EXPECT_EQ(handle(message(SetWhite)).out, "");
  EXPECT_FALSE(game.PositionRefused);

  // Refused with White to move (Black's King in check), possible with Black to
  // move; the position then starts the record.
  EXPECT_EQ(editPosition({{King, "f6"}, {Queen, "g7"}}, {{King, "h8"}}), Refused);
  EXPECT_TRUE(game.PositionRefused);
  EXPECT_EQ(board.gameRecordCount, 0);
  EXPECT_EQ(handle(message(SetBlack)).out, "");
  EXPECT_FALSE(game.PositionRefused);
  EXPECT_EQ(board.gameRecordCount, 1);
  EXPECT_EQ(board.GameRecord[0].sideToMove, Dark);
  game.EditColour = Light;
}

// A take-back from a side to move that "white" or "black" refused returns to a
// position of the game, and play goes on from it; with nothing to take back the
// impossible position stays refused.
TEST_F(EngineHandlers, TakeBackFromARefusedSideToMovePlaysOn) {
  const struct {
    int takeBack;
    const char* next;
  } cases[] = {{Undo, "g7g5"}, {Remove, "d2d4"}};
  for (const auto& c : cases) {
    resetBoard(board);
    game.PositionRefused = false;
    for (const char* m : {"e2e4", "e7e5", "f2f3", "d8h4"}) ASSERT_EQ(handle(userMove(m)).out, "") << m;
    EXPECT_EQ(handle(message(SetBlack)).out, "tellusererror Illegal position\n");  // White's King in check
    handle(message(c.takeBack));
    EXPECT_FALSE(game.PositionRefused) << c.next;
    EXPECT_EQ(handle(userMove(c.next)).out, "") << c.next;
  }

  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1"));
  EXPECT_EQ(handle(message(SetBlack)).out, "tellusererror Illegal position\n");
  handle(message(Undo));
  EXPECT_TRUE(game.PositionRefused);
  EXPECT_EQ(handle(userMove("e2e1")).out, "Illegal Move: Could not find it in our generated move list\n");
}

TEST_F(EngineHandlers, EditedPositionIsTheRecordsFirstEntry) {
  EXPECT_EQ(editPosition({{King, "f1"}, {Rook, "a1"}}, {{King, "e8"}}), "");
  EXPECT_EQ(board.gameRecordCount, 1);
  handle(userMove("a1a2"));
  handle(message(Undo));
  EXPECT_EQ(board.piece[sq("a1")], Rook);
  EXPECT_EQ(board.piece[sq("a2")], Empty);
  // The edited position counts for repetitions: its third occurrence is the eighth move.
  const char* shuffle[] = {"f1g1", "e8d8", "g1f1", "d8e8"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(handle(userMove(shuffle[i % 4])).out, "") << i;
  EXPECT_EQ(handle(userMove(shuffle[7 % 4])).out, "1/2-1/2 {Draw by repetition}\n");
  game.EditColour = Light;
}

TEST_F(EngineHandlers, EditCommandsNeedEditMode) {
  const struct {
    int type;
    const char* error;
  } cases[] = {
      {EditToggleColour, "Error (Change Color Command not in Edit mode)\n"},
      {EditClearBoard, "Error (Clear board Command not in Edit mode)\n"},
      {LeaveEdit, "Error (Leave Edit mode Command not in Edit mode)\n"},
      {EditPutPiece, "Error (Add Piece Command not in Edit mode)\n"},
      {EditClearSquare, "Error (Clear Square Command not in Edit mode)\n"},
      {EditCastle, "Error (Change Castle Rights Command not in Edit mode)\n"},
      {EditEnPassant, "Error (En Passant Command not in Edit mode)\n"},
  };
  const std::string before = boardToFen(board);
  for (const auto& c : cases) {
    Handled h = handle(message(c.type));
    EXPECT_EQ(h.out, c.error);
    EXPECT_EQ(h.outcome.replyText, c.error);
  }
  EXPECT_EQ(boardToFen(board), before);
}

TEST_F(EngineHandlers, EditSessionSetsUpAPosition) {
  book.inBook = true;
  handle(userMove("e2e4"));
  EXPECT_EQ(handle(message(EnterEdit)).outcome.replyText, "Get into Edit Mode");
  EXPECT_FALSE(book.inBook);
  EXPECT_EQ(board.gameRecordCount, 0);
  EXPECT_EQ(board.repeatListCount, 0);

  handle(message(EditClearBoard));
  auto put = [](int kind, const char* square) {
    EngineMessage* m = message(EditPutPiece);
    m->pieceKind = kind;
    m->editSquare = sq(square);
    return handle(m);
  };
  EXPECT_EQ(put(King, "e1").outcome.replyText, "Edit piece 5 at square 60 in color 0");
  EXPECT_EQ(put(Pawn, "d5").outcome.replyText, "Edit piece 0 at square 27 in color 0");
  EXPECT_EQ(handle(message(EditToggleColour)).outcome.replyText, "Edit color change to 1");
  put(King, "e8");
  put(Pawn, "e5");
  Handled refused = put(Pawn, "a1");
  EXPECT_EQ(refused.out, "Error (Illegal piece placement)\n");
  EXPECT_EQ(board.piece[sq("a1")], Empty);

  auto enPassant = [](int square) {
    EngineMessage* m = message(EditEnPassant);
    m->editSquare = square;
    handle(m);
    return board.enPassantSquare;
  };
  EXPECT_EQ(enPassant(sq("e3")), sq("e3"));
  EXPECT_EQ(enPassant(sq("e4")), -1);
  EXPECT_EQ(enPassant(sq("e6")), sq("e6"));
  EXPECT_EQ(handle(message(LeaveEdit)).outcome.replyText, "Leave edit mode");
  EXPECT_FALSE(game.EditMode);
  EXPECT_TRUE(boardIsConsistent(board));
  handle(message(SetWhite));
  // White to move, en passant on e6 after a black double step: d5xe6 is generated.
  EXPECT_EQ(handle(userMove("d5e6")).outcome.replyText, "Engine: valid move from:27 to:20 promote: -1 ");
  EXPECT_EQ(board.piece[sq("e5")], Empty);
}

TEST_F(EngineHandlers, SetBoardLoadsThePositionOrRefusesIt) {
  book.inBook = true;
  game.AnalysisDone = true;
  Handled ok = handle([] {
    EngineMessage* m = message(SetBoard);
    m->fenText = "k7/8/1K6/8/8/8/8/7R b - - 3 37";
    return m;
  }());
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(ok.outcome.replyText, "Board set up");
  EXPECT_EQ(game.MoveNumber, 37);
  EXPECT_FALSE(game.AnalysisDone);
  EXPECT_FALSE(book.inBook);
  EXPECT_EQ(board.sideToMove, Dark);
  EXPECT_EQ(board.gameRecordCount, 1);

  const std::string before = boardToFen(board, 37);
  for (const char* bad : {"", "garbage", "8/8/8/8/8/8/8/8 w - - 0 1", "k7/8/1K6/8/8/8/8/P6R w - - 0 1"}) {
    EngineMessage* m = message(SetBoard);
    m->fenText = bad;
    EXPECT_EQ(handle(m).out, "tellusererror Illegal position\n") << bad;
    EXPECT_EQ(boardToFen(board, 37), before) << bad;
    EXPECT_EQ(game.MoveNumber, 37);
  }
}

TEST_F(EngineHandlers, NewGameResetsStateAndCalibratesTheHeartbeat) {
  game.RandomMode = true;
  game.AnalysisMode = true;
  game.EditColour = Dark;
  game.PonderEnabled = true;
  game.EngineSide = Light;
  game.EngineActive = false;
  handle(userMove("e2e4"));
  EXPECT_EQ(handle(message(NewGame)).outcome.replyText, "Init engine and board");
  EXPECT_TRUE(game.EngineActive);
  EXPECT_EQ(game.EngineSide, Dark);
  EXPECT_FALSE(game.PonderEnabled);
  EXPECT_EQ(game.MoveNumber, 1);
  EXPECT_TRUE(game.RandomMode);
  EXPECT_TRUE(game.AnalysisMode);
  EXPECT_EQ(game.EditColour, Dark);
  EXPECT_EQ(boardToFen(board), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_GE(searchThread.heartbeatMask, 31);
  EXPECT_EQ(searchThread.heartbeatMask & (searchThread.heartbeatMask + 1), 0) << searchThread.heartbeatMask;  // 2^k - 1
  EXPECT_EQ(searchThread.moveEnd[0], 0);
  game.RandomMode = false;
  game.AnalysisMode = false;
  game.EditColour = Light;
}

TEST_F(EngineHandlers, SearchRequestsCarryTheGamesLimitsAndUciGoKeepsItsOwnClocks) {
  // "st" and "sd" reach every request the game builds; "new" drops them.
  EngineMessage* st = message(SetTimePerMove);
  st->commandValue = 150;
  EngineMessage* sd = message(SetDepth);
  sd->commandValue = 7;
  handle(st);
  handle(sd);
  for (SearchKind kind : {SearchKind::OwnMove, SearchKind::Ponder, SearchKind::Analysis}) {
    const SearchRequest r = searchRequest(kind, 300);
    EXPECT_TRUE(r.root == &board && r.kind == kind && r.budget == 300 && r.depth == 7 && r.exactTime);
  }
  handle(message(NewGame));
  const SearchRequest cleared = searchRequest(SearchKind::OwnMove, 300);
  EXPECT_TRUE(cleared.depth == 0 && !cleared.exactTime);

  // A UCI "go" reads its clocks from its own line: the game's clocks, level
  // and limits stay as they were, and its move time leaves no exact time behind.
  settings.OwnBook = false;
  game.EngineActive = false;
  auto* go = new UciGoMessage;
  go->whiteTime = 90000;
  go->blackTime = 80000;
  go->whiteIncrement = 2000;
  go->movesToGo = 20;
  go->moveTime = 5000;
  go->depth = 1;
  handle(go);
  ASSERT_TRUE(uciSearchPending());
  captureStdout([] { uciThink(); });
  EXPECT_FALSE(uciSearchPending());
  EXPECT_TRUE(game.clock.engineClock == 0 && game.clock.opponentClock == 0 && game.clock.levelIncrement == 0 &&
              game.clock.movesToGo == 0);
  EXPECT_FALSE(searchRequest(SearchKind::OwnMove, 300).exactTime);
  EXPECT_EQ(searchRequest(SearchKind::OwnMove, 300).depth, 0);
  settings.OwnBook = true;
}

// One handler for setoption and xboard's "option NAME=VALUE": names in any
// letter case, checks as true/false or 1/0, spins within their ranges; every
// listed option takes its own listed value.
TEST_F(EngineHandlers, OptionsAreTakenOrRefusedByOneHandler) {
  const Settings saved = settings;
  setReporter(&uciReporter());
  auto set = [](const std::string& name, const std::string& value) {
    auto* o = new UciOptionMessage;
    o->name = name;
    o->value = value;
    return handle(o).out;
  };
  const struct {
    const char* name;
    const char* value;
    bool taken;
    bool (*holds)();
  } cases[] = {
      {"Move Overhead", "250", true, [] { return settings.MoveOverhead == 250; }},
      {"move overhead", "5001", false, [] { return settings.MoveOverhead == 250; }},
      {"Move Overhead", "-1", false, [] { return settings.MoveOverhead == 250; }},
      {"OwnBook", "0", true, [] { return !settings.OwnBook; }},
      {"ownbook", "TRUE", true, [] { return settings.OwnBook; }},
      {"OwnBook", "maybe", false, [] { return settings.OwnBook; }},
      {"Ponder", "1", true, [] { return settings.Ponder; }},
      {"Style", "modern", true, [] { return settings.style == SearchStyle::Modern; }},
      {"Style", "fast", false, [] { return settings.style == SearchStyle::Modern; }},
      {"Hash", "8", true, [] { return settings.Hash == 8; }},
      {"multipv", "32", true, [] { return settings.MultiPV == 32; }},
      {"MultiPV", "0", false, [] { return settings.MultiPV == 32; }},
      {"MultiPV", "33", false, [] { return settings.MultiPV == 32; }},
      {"CastlesFactorS", "7", true, [] { return settings.CastlesFactorS == 7; }},
      {"QSkipMargin", "0", false, [] { return settings.QSkipMargin == 512; }},
      {"Nope", "1", false, [] { return true; }},
  };
  for (const auto& c : cases) {
    const std::string out = set(c.name, c.value);
    EXPECT_EQ(out.empty(), c.taken) << c.name << " " << c.value << ": " << out;
    EXPECT_TRUE(c.holds()) << c.name << " " << c.value;
  }
  settings = saved;
  for (const EngineOption& o : engineOptions(settings)) {
    if (o.kind == OptionKind::String) continue;  // no book file here
    EXPECT_EQ(set(o.name, o.value), "") << o.name;
  }
  settings = saved;
  setReporter(&xboardReporter());
}

// A weight set through an option between two evaluations for the search (no
// search between them) is read at once, not the value stored under the old one.
TEST_F(EngineHandlers, AWeightOptionStartsAFreshEvaluationTable) {
  const Settings saved = settings;
  setReporter(&uciReporter());
  ASSERT_TRUE(loadFen(board, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"));
  Evaluator& evaluator = searchThread.evaluator;
  const int before = evaluator.evaluateInSearch(board, Complete);
  auto* o = new UciOptionMessage;
  o->name = "KnightMobFactorS";
  o->value = "14";
  EXPECT_EQ(handle(o).out, "");
  const int fresh = evaluator.evaluate(board, Complete);
  EXPECT_NE(fresh, before);
  EXPECT_EQ(evaluator.evaluateInSearch(board, Complete), fresh);
  settings = saved;
  settingsChanged();
  resetBoard(board);
  setReporter(&xboardReporter());
}

}  // namespace
