// What the engine does with each command between searches.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "board/board.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/state.h"
#include "base/output.h"
#include "search/search.h"

namespace {

constexpr int DrawAcceptScore = -4000;  // accept a draw offer only below this
constexpr int NoPromotionCode = -1;
constexpr uint8_t NoMoveSquare = 255;  // from-square of "no move"
constexpr int LevelScale = 95;          // seconds to centiseconds, keeping a 5 % reserve
constexpr const char* RepetitionText = "1/2-1/2 {Draw by repetition}\n";
constexpr const char* IllegalPlacementText = "Error (Illegal piece placement)\n";
constexpr const char* IllegalPositionText = "tellusererror Illegal position\n";

// En passant squares a double step can leave: rank 6 (row 2) and rank 3 (row 5).
constexpr int EnPassantRowLight = 2;
constexpr int EnPassantRowDark = 5;

UndoRecord userMoveUndo;

HandleOutcome reply(std::string text) { return HandleOutcome{std::move(text), false}; }

HandleOutcome say(const std::string& text) {
  ConsolePrint(text);
  return reply(text);
}

// The first generated move joining the squares, with the promotion piece when one is asked.
bool findUserMove(const EngineMessage& m, Move& found) {
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(list, count);
  for (int i = 0; i < count; ++i) {
    const Move& g = list[i].move;
    if (g.from != m.fromSquare || g.to != m.toSquare) continue;
    if (m.promote != NoPromotionCode && g.promote != m.promote) continue;
    found = g;
    return true;
  }
  return false;
}

HandleOutcome userMove(const EngineMessage& m) {
  Move move;
  if (!findUserMove(m, move)) {
    ConsolePrint("Illegal Move: Could not find it in our generated move list\n");
    return reply("Move not found in generated moves");
  }
  if (!makeMove(move, userMoveUndo)) {
    ConsolePrint("Illegal Move: Could not make it\n");
    return reply("Move not doable - maybe in-check");
  }
  HandleOutcome out = reply(format("Engine: valid move from:%d to:%d promote: %d ", m.fromSquare,
                                   m.toSquare, m.promote));
  if (board.sideToMove == Light) ++MoveNumber;
  AnalysisDone = false;
  if (inRepeatList()) {
    ConsolePrint(RepetitionText);
    DebugLog("Engine", RepetitionText, "");
    EngineActive = false;
  }
  recordGameMove(move);
  return out;
}

HandleOutcome drawOffer() {
  if (searcher.pv[0][0].score >= DrawAcceptScore) return reply("");
  EngineActive = false;
  return say("offer draw\n");
}

HandleOutcome hint() {
  const Move m = HintMove();
  if (m.from == NoMoveSquare) return reply("");
  return say("Hint: " + moveToProtocolText(m) + "\n");
}

HandleOutcome enterEdit() {
  EditMode = true;
  EditColour = Light;
  board.gameRecordCount = 0;
  board.repeatListCount = 0;
  book.inBook = false;  // book lines start from the initial position
  return reply("Get into Edit Mode");
}

// A square a double step can leave behind, or -1.
int enPassantSquareOrNone(int square) {
  if (square < 0 || square >= OffBoard) return -1;
  const int row = rowOf(square);
  return row == EnPassantRowLight || row == EnPassantRowDark ? square : -1;
}

const char* editClosedText(int type) {
  switch (type) {
    case EditToggleColour: return "Error (Change Color Command not in Edit mode)\n";
    case EditClearBoard: return "Error (Clear board Command not in Edit mode)\n";
    case LeaveEdit: return "Error (Leave Edit mode Command not in Edit mode)\n";
    case EditPutPiece: return "Error (Add Piece Command not in Edit mode)\n";
    case EditClearSquare: return "Error (Clear Square Command not in Edit mode)\n";
    case EditCastle: return "Error (Change Castle Rights Command not in Edit mode)\n";
    default: return "Error (En Passant Command not in Edit mode)\n";
  }
}

HandleOutcome editCommand(const EngineMessage& m) {
  if (!EditMode) return say(editClosedText(m.type));
  switch (m.type) {
    case EditToggleColour:
      EditColour = 1 - EditColour;
      return reply(format("Edit color change to %d", EditColour));
    case EditClearBoard:
      clearBoard();
      return reply("Edit clear board");
    case LeaveEdit:
      EditMode = false;
      return reply("Leave edit mode");
    case EditPutPiece:
      if (!putPiece(m.pieceKind, m.editSquare, EditColour)) return say(IllegalPlacementText);
      return reply(format("Edit piece %d at square %d in color %d", m.pieceKind, m.editSquare, EditColour));
    case EditClearSquare:
      clearSquare(m.editSquare);
      return reply(format("Edit clear square %d", m.editSquare));
    case EditCastle:
      changeCastleRight(m.castleCode);
      return reply(format("Edit castleright %d", m.castleCode));
    default:
      board.enPassantSquare = enPassantSquareOrNone(m.editSquare);
      return reply(format("Edit En Passant at square %d", m.editSquare));
  }
}

HandleOutcome setBoard(const EngineMessage& m) {
  int fullMove = 1;
  if (!loadFen(m.fenText, &fullMove)) return say(IllegalPositionText);
  MoveNumber = std::max(fullMove, 1);
  AnalysisDone = false;
  book.inBook = false;  // a book line never fits a set-up position
  return reply("Board set up");
}

HandleOutcome dispatch(const EngineMessage& m) {
  switch (m.type) {
    case PrintBoard:
      displayBoard();
      return reply("Print the board");
    case XboardMode:
      ConsolePrint("\n");
      return reply("");
    case NewGame:
      newGameReset();
      return reply("Init engine and board");
    case Quit:
      ConsolePrint(format("Engine: Bye-bye %d ****************\n", m.type));
      return HandleOutcome{"Quiting", true};
    case ToggleRandom:
      RandomMode = !RandomMode;
      return reply(format("Random set to %d", RandomMode ? 1 : 0));
    case Force:
      EngineActive = false;
      return reply("Force set");
    case SetWhite:
      board.sideToMove = Light;
      EngineSide = Dark;
      return reply("White set to move - Engine playing black");
    case SetBlack:
      board.sideToMove = Dark;
      EngineSide = Light;
      return reply("BLACK set to move - Engine playing white");
    case Level:
      LevelMoves = m.levelMoves;
      LevelBase = m.levelBase * LevelScale;
      LevelIncrement = m.levelIncrement * LevelScale;
      return reply(format("Engine: Level %d %d %d", m.levelMoves, m.levelBase, m.levelIncrement));
    case Time:
      EngineClock = m.clockValue;
      return reply(format("Engine: Time %d ", m.clockValue));
    case Otim:
      OpponentClock = m.clockValue;
      return reply(format("Engine: Otim %d ", m.clockValue));
    case Go:
      EngineActive = true;
      EngineSide = board.sideToMove;
      return reply("Go kelvo, go!");
    case MoveNow:
      EngineActive = true;
      return reply("Move now!");
    case DrawOffer:
      return drawOffer();
    case Result:
      EngineActive = false;
      return reply(format("Engine: Result %d %s ", m.resultCode, m.resultText.c_str()));
    case Hint:
      return hint();
    case BookQuery:
      ConsolePrint("\tHey buster - play on and stop asking questions\n");
      return say("\tthis is not training program\n\n");
    case Undo:
      popGameMove();
      return reply("An UNDO processed");
    case Remove:
      popGameMove();
      popGameMove();
      --MoveNumber;
      return reply("A REMOVE processed");
    case PonderOn:
      PonderEnabled = true;
      return reply("Ponder from now on");
    case PonderOff:
      PonderEnabled = false;
      return reply("Ponder is off from now on");
    case PonderMove:
      PonderEnabled = true;
      return reply(format("Engine: ponder from:%d to:%d promote: %d", m.fromSquare, m.toSquare, m.promote));
    case Post:
      PostMode = true;
      return reply("Thinking out loud from now on");
    case NoPost:
      PostMode = false;
      return reply("Thinking quietly from now on");
    case Analyze:
      EngineActive = false;
      AnalysisMode = true;
      PostMode = true;
      return reply("Analysis mode entered");
    case ExitAnalysis:
      AnalysisMode = false;
      return reply("Analysis mode exited");
    case Statistics:
      PrintSearchStatus();
      return reply("");
    case Name:
      OpponentName = m.nameText;
      return reply(format("Engine: name %s \n", m.nameText.c_str()));
    case Rating:
      EngineRating = m.rating1;
      OpponentRating = m.rating2;
      return reply(format("Engine: rating %d %d ", m.rating1, m.rating2));
    case EnterEdit:
      return enterEdit();
    case EditToggleColour:
    case EditClearBoard:
    case LeaveEdit:
    case EditPutPiece:
    case EditClearSquare:
    case EditCastle:
    case EditEnPassant:
      return editCommand(m);
    case UserMove:
      return userMove(m);
    case SetBoard:
      return setBoard(m);
    default:  // FritzMode and unknown codes
      return reply(format("Engine: Not handled command: %d", m.type));
  }
}

}  // namespace

HandleOutcome handleMessage(EngineMessage* message) {
  std::unique_ptr<EngineMessage> owned(message);
  return dispatch(*owned);
}
