// The command table: what the engine does with each message between searches
// and while a search runs, and the handlers behind it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "base/output.h"
#include "base/platform.h"
#include "board/board.h"
#include "book/book.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/reporter.h"
#include "engine/game.h"
#include "engine/uci.h"
#include "search/search.h"

namespace {

constexpr int DrawAcceptScore = -4000;  // accept a draw offer only below this
// Sane ranges of interface input: a level's moves and seconds, a full-move number.
constexpr int MaxLevelMoves = 10000;
constexpr int64_t MaxLevelSeconds = 10000000;  // about 115 days
constexpr int MsPerSecond = 1000;
constexpr int MsPerCentisecond = 10;
constexpr int MaxPiecesPerColour = 16;

// En passant squares a double step can leave: rank 6 (row 2) and rank 3 (row 5).
constexpr int EnPassantRowLight = 2;
constexpr int EnPassantRowDark = 5;

UndoRecord userMoveUndo;

HandleOutcome reply(std::string text) { return HandleOutcome{std::move(text), false}; }

HandleOutcome userMove(const EngineMessage& m) {
  Move move;
  Move attempted{static_cast<uint8_t>(m.fromSquare), static_cast<uint8_t>(m.toSquare),
                 static_cast<uint8_t>(m.promote < 0 ? NoPromotion : m.promote), 0};
  // An impossible position (no king, say) has no moves to judge.
  if (game.PositionRefused || !findMove(game.board, m.fromSquare, m.toSquare, m.promote, move)) {
    report().illegalMove(IllegalMoveReason::NotGenerated, attempted);
    return reply("Move not found in generated moves");
  }
  if (gameRecordFull(game.board)) {
    report().illegalMove(IllegalMoveReason::RecordFull, attempted);
    return reply("Game record full");
  }
  if (!makeMove(game.board, move, userMoveUndo)) {
    report().illegalMove(IllegalMoveReason::LeavesKingInCheck, attempted);
    return reply("Move not doable - maybe in-check");
  }
  HandleOutcome out = reply(format("Engine: valid move from:%d to:%d promote: %d ", m.fromSquare,
                                   m.toSquare, m.promote));
  game.moveMade(move, true);
  showMovePlayed(move);
  return out;
}

// Accepts a draw when the score is known and clearly lost; otherwise the offer is ignored.
HandleOutcome answerDraw(bool known, int score) {
  if (!known || score >= DrawAcceptScore) return reply("");
  game.EngineActive = false;
  declareGameResult(1);
  return reply(report().offerDraw());
}

HandleOutcome drawOffer(const EngineMessage&) { return answerDraw(game.SearchedScoreKnown, game.SearchedScore); }

// During a search: the score of its latest complete iteration, else the last move's.
HandleOutcome drawOfferWhileThinking(const EngineMessage&) {
  if (searchThread.searcher.prevPvLength > 0) return answerDraw(true, searchThread.searcher.lastScore);
  return drawOffer(EngineMessage(DrawOffer));
}

// The book line's next move, while the game follows it.
Move bookHint() {
  const Move none = Move::none();
  const std::string& line = book.currentLine;
  const std::string& played = game.board.gameMoveText;
  if (!book.inBook || line.size() < played.size() + 4 || line.compare(0, played.size(), played) != 0)
    return none;
  Move found;
  const int from = squareFromText(line.c_str() + played.size());
  const int to = squareFromText(line.c_str() + played.size() + 2);
  return findMove(game.board, from, to, AnyPromotion, found) && isLegalMove(game.board, found) ? found : none;
}

// Between searches the hint must be a move of the current position: the last
// search's reply, or the book's next move.
HandleOutcome hintMove(const EngineMessage&) {
  Move m = HintMove();
  if (!isLegalMove(game.board, m)) m = bookHint();
  if (m.isNone()) return reply("");
  return reply(report().hint(m));
}

// Runs body on the game board (the search runs on its own copy) and puts the
// game position back afterwards: body may set up another position to show it.
template <typename Body>
void keepingGamePosition(Body body) {
  const Position kept = game.board;
  body();
  static_cast<Position&>(game.board) = kept;
}

// During a search: the pondered move while pondering (a move of the game
// position, the opponent's turn, until the opponent plays it); otherwise only
// a move legal at the search's root, which the expected reply of the engine's
// own search or analysis is not.
HandleOutcome hintWhileThinking(const EngineMessage&) {
  const Move m = HintMove();
  const bool awaitingReply = searchThread.Pondering && !searchThread.PonderHit;
  bool legal = awaitingReply && !m.isNone();
  if (!awaitingReply) legal = isLegalMove(game.board, m);
  if (!legal) return reply("");
  return reply(report().hint(m));
}

// A piece the lists cannot hold: a second king, or a seventeenth piece of a colour.
bool placeable(int kind, int square, int colour) {
  int pieces = 0, kings = 0;
  for (int sq = 0; sq < 64; ++sq) {
    if (sq == square || game.board.piece[sq] == Empty || game.board.color[sq] != colour) continue;
    ++pieces;
    if (game.board.piece[sq] == King) ++kings;
  }
  return pieces < MaxPiecesPerColour && !(kind == King && kings > 0);
}

HandleOutcome enterEdit(const EngineMessage&) {
  game.EditMode = true;
  game.SearchedScoreKnown = false;
  game.EditColour = Light;
  game.board.gameRecordCount = 0;
  game.board.repeatListCount = 0;
  book.inBook = false;  // book lines start from the initial position
  return reply("Get into Edit Mode");
}

// A square a double step can leave behind, or -1.
int enPassantSquareOrNone(int square) {
  if (square < 0 || square >= OffBoard) return -1;
  const int row = rowOf(square);
  return row == EnPassantRowLight || row == EnPassantRowDark ? square : -1;
}

HandleOutcome editCommand(const EngineMessage& m) {
  if (!game.EditMode) return reply(report().editCommandOutsideEdit(m.type));
  switch (m.type) {
    case EditToggleColour:
      game.EditColour = 1 - game.EditColour;
      return reply(format("Edit color change to %d", game.EditColour));
    case EditClearBoard:
      clearBoard(game.board);
      return reply("Edit clear board");
    case LeaveEdit:
      game.EditMode = false;
      game.AnalysisDone = false;
      consoleTurnStarts();
      if (!game.checkPosition()) {
        DebugLog("Edit", "Illegal position left by edit mode", "\n");
        return reply(report().illegalPosition());
      }
      return reply("Leave edit mode");
    case EditPutPiece:
      if (!placeable(m.pieceKind, m.editSquare, game.EditColour) || !putPiece(game.board, m.pieceKind, m.editSquare, game.EditColour))
        return reply(report().illegalPlacement());
      return reply(format("Edit piece %d at square %d in color %d", m.pieceKind, m.editSquare, game.EditColour));
    case EditClearSquare:
      clearSquare(game.board, m.editSquare);
      return reply(format("Edit clear square %d", m.editSquare));
    case EditCastle:
      changeCastleRight(game.board, m.castleCode);
      return reply(format("Edit castleright %d", m.castleCode));
    default:
      game.board.enPassantSquare = enPassantSquareOrNone(m.editSquare);
      return reply(format("Edit En Passant at square %d", m.editSquare));
  }
}

// The FEN's placement holds no piece at all.
bool placesNoPiece(const std::string& fen) {
  const std::string placement = fen.substr(0, fen.find(' '));
  return !placement.empty() && placement.find_first_not_of("12345678/") == std::string::npos;
}

// A refused FEN leaves the position as it was.
HandleOutcome setBoard(const EngineMessage& m) {
  if (!game.loadPosition(m.fenText))
    return reply(placesNoPiece(m.fenText) ? report().emptyBoardRefused(m.fenText) : report().illegalPosition());
  return reply("Board set up");
}

HandleOutcome printBoard(const EngineMessage&) {
  report().boardDiagram(displayBoard(game.board));
  return reply("Print the board");
}

// While pondering, the search's root holds the predicted reply: the game
// position is the record's entry before it (the reply's undo record no longer
// fits once a capture has closed up the piece lists).
HandleOutcome printBoardWhileThinking(const EngineMessage& m) {
  HandleOutcome out;
  keepingGamePosition([&] {
    if (searchThread.Pondering && !searchThread.PonderHit && game.board.gameRecordCount >= 2)
      loadRecordedPosition(game.board, game.board.GameRecord[game.board.gameRecordCount - 2]);
    out = printBoard(m);
  });
  return out;
}

// The console's clocks go on until the interface sends one of its own ("time",
// "otim"): a client that sends none still gets the console's level.
HandleOutcome xboardMode(const EngineMessage&) {
  report().protocolModeEntered();
  return reply("");
}

HandleOutcome newGame(const EngineMessage&) {
  newGameReset();
  return reply("Init engine and board");
}

HandleOutcome quitEngine(const EngineMessage& m) {
  report().farewell(m.type);
  return HandleOutcome{"Quiting", true};
}

HandleOutcome toggleRandom(const EngineMessage&) {
  game.RandomMode = !game.RandomMode;
  return reply(format("Random set to %d", game.RandomMode ? 1 : 0));
}

HandleOutcome forceMode(const EngineMessage&) {
  game.EngineActive = false;
  return reply("Force set");
}

// "white" and "black" set the side to move and the engine's side. Outside edit
// mode the position is checked again: the side not to move may now be in check,
// or no longer be.
HandleOutcome setSide(int side, const char* done) {
  game.board.sideToMove = side;
  game.EngineSide = 1 - side;
  game.AnalysisDone = false;
  consoleTurnStarts();
  if (!game.EditMode && !game.checkPosition()) {
    DebugLog("Edit", "Illegal position after the side to move changed", "\n");
    return reply(report().illegalPosition());
  }
  return reply(done);
}

HandleOutcome setWhite(const EngineMessage&) { return setSide(Light, "White set to move - Engine playing black"); }

HandleOutcome setBlack(const EngineMessage&) { return setSide(Dark, "BLACK set to move - Engine playing white"); }

HandleOutcome setLevel(const EngineMessage& m) {
  const int moves = std::clamp(m.levelMoves, 0, MaxLevelMoves);
  const int64_t base = std::clamp<int64_t>(m.levelBase, 0, MaxLevelSeconds);
  const int64_t incrementMs = std::clamp<int64_t>(m.levelIncrement, 0, MaxLevelSeconds) * MsPerSecond +
                              std::clamp(m.levelIncrementMs, 0, MsPerSecond - 1);
  game.setLevel(moves, base, incrementMs);
  return reply(format("Engine: Level %d %d %d", m.levelMoves, m.levelBase, m.levelIncrement));
}

HandleOutcome engineTime(const EngineMessage& m) {
  game.setEngineClock(m.clockValue);
  return reply(format("Engine: Time %d ", m.clockValue));
}

HandleOutcome opponentTime(const EngineMessage& m) {
  game.setOpponentClock(m.clockValue);
  return reply(format("Engine: Otim %d ", m.clockValue));
}

HandleOutcome goPlay(const EngineMessage&) {
  game.EngineActive = true;
  game.EngineSide = game.board.sideToMove;
  return reply("Go kelvo, go!");
}

// Between searches there is nothing to hurry: force mode stays as it is.
HandleOutcome moveNow(const EngineMessage&) { return reply("Move now!"); }

HandleOutcome moveNowWhileThinking(const EngineMessage&) {
  game.EngineActive = true;
  return reply("Move now!");
}

HandleOutcome gameResult(const EngineMessage& m) {
  game.EngineActive = false;
  declareGameResult(m.resultCode);
  return reply(format("Engine: Result %d %s ", m.resultCode, m.resultText.c_str()));
}

HandleOutcome bookQuery(const EngineMessage&) { return reply(report().bookQuery()); }

HandleOutcome undoMove(const EngineMessage&) {
  game.takeBack(1);
  return reply("An UNDO processed");
}

HandleOutcome removeMoves(const EngineMessage&) {
  game.takeBack(2);
  return reply("A REMOVE processed");
}

HandleOutcome ponderOn(const EngineMessage&) {
  game.PonderEnabled = true;
  return reply("Ponder from now on");
}

HandleOutcome ponderOff(const EngineMessage&) {
  game.PonderEnabled = false;
  return reply("Ponder is off from now on");
}

HandleOutcome ponderMove(const EngineMessage& m) {
  game.PonderEnabled = true;
  return reply(format("Engine: ponder from:%d to:%d promote: %d", m.fromSquare, m.toSquare, m.promote));
}

HandleOutcome postOn(const EngineMessage&) {
  searchThread.PostMode = true;
  return reply("Thinking out loud from now on");
}

HandleOutcome noPost(const EngineMessage&) {
  searchThread.PostMode = false;
  return reply("Thinking quietly from now on");
}

HandleOutcome enterAnalysis(const EngineMessage&) {
  if (!game.AnalysisMode) game.SideBeforeAnalysis = game.EngineSide;
  game.EngineActive = false;
  game.AnalysisMode = true;
  searchThread.PostMode = true;
  return reply("Analysis mode entered");
}

HandleOutcome exitAnalysis(const EngineMessage&) {
  if (game.AnalysisMode) game.EngineSide = game.SideBeforeAnalysis;
  game.AnalysisMode = false;
  return reply("Analysis mode exited");
}

HandleOutcome statusLine(const EngineMessage&) {
  PrintSearchStatus();
  return reply("");
}

HandleOutcome opponentName(const EngineMessage& m) {
  game.OpponentName = m.nameText;
  return reply(format("Engine: name %s \n", m.nameText.c_str()));
}

HandleOutcome ratings(const EngineMessage& m) {
  game.EngineRating = m.rating1;
  game.OpponentRating = m.rating2;
  return reply(format("Engine: rating %d %d ", m.rating1, m.rating2));
}

HandleOutcome ping(const EngineMessage& m) { return reply(report().pong(m.commandValue)); }

HandleOutcome timePerMove(const EngineMessage& m) {
  game.TimePerMove = std::max(m.commandValue, 0);
  return reply(format("Engine: time per move %d", game.TimePerMove));
}

HandleOutcome depthLimit(const EngineMessage& m) {
  game.DepthLimit = std::max(m.commandValue, 0);
  return reply(format("Engine: depth limit %d", game.DepthLimit));
}

HandleOutcome notHandled(const EngineMessage& m) {
  return reply(format("Engine: Not handled command: %d", m.type));
}

// What a message does to a running search.
enum class DuringSearch {
  Carry,        // carried out on the spot; the search goes on
  MoveNow,      // carried out; the search plays its best move as soon as it has one
  PonderCheck,  // the opponent's move: a ponder hit goes on, anything else aborts
  Abort,        // the search ends without a move; the message waits for the loop
};

struct CommandRow {
  int type;
  DuringSearch duringSearch;
  HandleOutcome (*handle)(const EngineMessage&);
};

constexpr CommandRow CommandTable[] = {
    {PrintBoard, DuringSearch::Carry, printBoard},
    {XboardMode, DuringSearch::Abort, xboardMode},
    {FritzMode, DuringSearch::Abort, notHandled},
    {NewGame, DuringSearch::Abort, newGame},
    {Quit, DuringSearch::Abort, quitEngine},
    {ToggleRandom, DuringSearch::Carry, toggleRandom},
    {Force, DuringSearch::Abort, forceMode},
    {SetWhite, DuringSearch::Abort, setWhite},
    {SetBlack, DuringSearch::Abort, setBlack},
    {Level, DuringSearch::Carry, setLevel},
    {Time, DuringSearch::Carry, engineTime},
    {Otim, DuringSearch::Carry, opponentTime},
    {Go, DuringSearch::Abort, goPlay},
    {MoveNow, DuringSearch::MoveNow, moveNow},
    {DrawOffer, DuringSearch::Carry, drawOffer},
    {Result, DuringSearch::Abort, gameResult},
    {Hint, DuringSearch::Carry, hintMove},
    {BookQuery, DuringSearch::Carry, bookQuery},
    {Undo, DuringSearch::Abort, undoMove},
    {Remove, DuringSearch::Abort, removeMoves},
    {PonderOn, DuringSearch::Carry, ponderOn},
    {PonderOff, DuringSearch::Carry, ponderOff},
    {PonderMove, DuringSearch::Abort, ponderMove},
    {Post, DuringSearch::Carry, postOn},
    {NoPost, DuringSearch::Carry, noPost},
    {Analyze, DuringSearch::Abort, enterAnalysis},
    {ExitAnalysis, DuringSearch::Abort, exitAnalysis},
    {Statistics, DuringSearch::Carry, statusLine},
    {Name, DuringSearch::Carry, opponentName},
    {Rating, DuringSearch::Carry, ratings},
    {EnterEdit, DuringSearch::Abort, enterEdit},
    {EditToggleColour, DuringSearch::Abort, editCommand},
    {EditClearBoard, DuringSearch::Abort, editCommand},
    {LeaveEdit, DuringSearch::Abort, editCommand},
    {EditPutPiece, DuringSearch::Abort, editCommand},
    {EditClearSquare, DuringSearch::Abort, editCommand},
    {EditCastle, DuringSearch::Abort, editCommand},
    {EditEnPassant, DuringSearch::Abort, editCommand},
    {UserMove, DuringSearch::PonderCheck, userMove},
    {SetBoard, DuringSearch::Abort, setBoard},
    {UciMode, DuringSearch::Abort, uciMode},
    {UciNewGame, DuringSearch::Abort, uciNewGame},
    {UciIsReady, DuringSearch::Carry, uciIsReady},
    {UciPosition, DuringSearch::Abort, uciPosition},
    {UciGo, DuringSearch::Abort, uciGo},
    {UciStop, DuringSearch::MoveNow, uciStop},
    {UciPonderHit, DuringSearch::Carry, uciPonderHit},
    {UciSetOption, DuringSearch::Carry, uciSetOption},
    {Ping, DuringSearch::Carry, ping},
    {SetTimePerMove, DuringSearch::Abort, timePerMove},
    {SetDepth, DuringSearch::Abort, depthLimit},
    {SanMove, DuringSearch::PonderCheck, sanMove},
    {BoardDisplay, DuringSearch::Carry, boardDisplay},
    {SaveGame, DuringSearch::Carry, saveGame},
    {LoadGame, DuringSearch::Abort, loadGame},
};

constexpr CommandRow UnknownCommand{0, DuringSearch::Abort, notHandled};

const CommandRow& commandRow(int type) {
  for (const CommandRow& row : CommandTable)
    if (row.type == type) return row;
  return UnknownCommand;
}

int sinceSearchStart() { return static_cast<int>((elapsedMs() - searchThread.SearchStartClock) / 10); }

bool isPonderHit(const EngineMessage& message) {
  const Move& p = searchThread.searcher.ponderMove;
  if (message.type == SanMove) return sanNamesPonderMove(message.argumentText, p);
  return message.fromSquare == p.from && message.toSquare == p.to &&
         message.promote == static_cast<int8_t>(p.promote);
}

PollResult ponderCheck(const EngineMessage& message) {
  // After a hit the search is the engine's own: a move now is out of turn.
  if (!searchThread.Pondering || searchThread.PonderHit) return PollResult::Abort;
  if (!isPonderHit(message)) {
    DebugLog("Engine", "Oops - ponder move WRONG!", "\n");
    return PollResult::Abort;
  }
  game.ponderedReplyPlayed(1 - searchThread.rootSideToMove);
  showMovePlayed(searchThread.searcher.ponderMove);
  DebugLog("Engine", "YES!!! GOOD PONDERING CHOICE!", "\n");
  DebugLog("Engine", format("we've spent %d time", sinceSearchStart()), "\n");
  const int total = searchThread.ponderHit(moveBudget());
  DebugLog("Engine", format("and we'll spend a total of %d", total), "\n");
  if (searchThread.PostMode) searchThread.PrintThinking(true);
  return PollResult::Continue;
}

// A message carried out during the search; false when it must end the search
// after all ("easy" while pondering, not after a ponder hit: the search is then
// the engine's own move). Some need the search's own view.
bool carryWhileThinking(const CommandRow& row, const EngineMessage& message) {
  switch (message.type) {
    case PonderOff:
      if (searchThread.Pondering && !searchThread.PonderHit) return false;
      break;
    case PrintBoard:
      printBoardWhileThinking(message);
      return true;
    case Hint:
      hintWhileThinking(message);
      return true;
    case DrawOffer:
      if (!drawOfferWhileThinking(message).replyText.empty()) {
        // Accepted: the game is over, no move is played.
        searchThread.abandon();
      }
      return true;
    default:
      break;
  }
  row.handle(message);
  return true;
}

}  // namespace

HandleOutcome handleMessage(EngineMessage* message) {
  std::unique_ptr<EngineMessage> owned(message);
  return commandRow(owned->type).handle(*owned);
}

PollResult HandleMessageWhileThinking(EngineMessage* message) {
  const CommandRow& row = commandRow(message->type);
  switch (row.duringSearch) {
    case DuringSearch::Carry:
      return carryWhileThinking(row, *message) ? PollResult::Continue : PollResult::Abort;
    case DuringSearch::MoveNow:
      if (message->type == MoveNow)
        moveNowWhileThinking(*message);
      else
        row.handle(*message);
      return searchThread.moveNow() ? PollResult::WrapUp : PollResult::Continue;
    case DuringSearch::PonderCheck:
      return ponderCheck(*message);
    case DuringSearch::Abort:
      break;
  }
  return PollResult::Abort;
}

PollResult pollCommands() {
  std::unique_lock<std::mutex> held = commandQueue.lock();
  EngineMessage* message = commandQueue.peekMessage(held);
  if (!message) return PollResult::Continue;
  const PollResult result = HandleMessageWhileThinking(message);
  switch (result) {
    case PollResult::WrapUp:
      DebugLog("Heartbeat", "WRAP IT UP", "\n");
      [[fallthrough]];
    case PollResult::Continue:
      commandQueue.removeHead(held);
      DebugLog("Heartbeat", "CONTINUE", "\n");
      break;
    case PollResult::Abort:
      DebugLog("Heartbeat", "ABORT", "\n");
      break;
  }
  return result;
}

TimeControl timeControl() {
  if (consoleClocksKept()) return consoleTimeControl();
  return TimeControl{game.clock.levelMoves, game.clock.levelBase, game.clock.levelIncrement, game.clock.engineClock, game.clock.opponentClock, game.MoveNumber, game.clock.movesToGo};
}

int moveBudget(int late) {
  if (game.TimePerMove > 0) return std::max(FixedTimeBudget(game.TimePerMove, game.clock.engineClock) - late, 0);
  TimeControl clock = timeControl();
  // The console's clock runs from the handling of the move: it has counted itself.
  if (consoleClocksKept()) return AllocateTime(clock);
  clock.engineClock = std::max(clock.engineClock - late, 0);
  return keepBackOverhead(AllocateTime(clock));
}

int keepBackOverhead(int budget) {
  const int overhead = (settings.MoveOverhead + MsPerCentisecond - 1) / MsPerCentisecond;
  return std::max(budget - overhead, std::min(budget, MinOverheadBudget));
}

SearchRequest searchRequest(SearchKind kind, int budget) {
  SearchRequest request;
  request.root = &game.board;
  request.kind = kind;
  request.budget = budget;
  request.depth = game.DepthLimit;
  request.exactTime = game.TimePerMove > 0;
  request.multiPv = std::clamp(settings.MultiPV, 1, MaxMultiPv);
  return request;
}

int sinceLastCommand() {
  const int64_t ms = elapsedMs() - commandQueue.lastTakenPostedAt();
  const int late = static_cast<int>(std::clamp<int64_t>(ms / MsPerCentisecond, 0, INT_MAX));
  if (late > 0) DebugLog("Engine", format("%d passed since the last command", late), "\n");
  return late;
}

Move HintMove() {
  if (searchThread.Pondering) return searchThread.searcher.ponderMove;
  if (searchThread.searcher.pvLength[0] > 1) return searchThread.searcher.pv[0][1].move;
  return Move::none();
}

void PrintSearchStatus() {
  const Searcher& searcher = searchThread.searcher;
  const SearchStatus status{searchThread.thinkElapsed(), searchThread.stats.Nodes, searcher.iterationDepth,
                            searcher.rootMovesLeft, searcher.rootMoveCount};
  DebugLog("Stats", report().status(status), "");
}
