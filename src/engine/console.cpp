// The console's commands for a person: moves in standard notation, the board
// after every move, and the game saved and loaded as PGN.
#include "engine/console.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "base/output.h"
#include "board/pgn.h"
#include "board/san.h"
#include "book/book.h"
#include "engine/message.h"
#include "engine/reporter.h"
#include "engine/state.h"
#include "eval/endings.h"

namespace {

// The first game of a larger file lies in its beginning.
constexpr std::streamsize MaxGameFileBytes = 4 << 20;
constexpr int RepetitionDraw = 3;   // occurrences of one position
constexpr int FiftyMoveDraw = 100;  // plies without a capture or a pawn move
constexpr int MaxMoveNumber = 10000000;
constexpr const char* EngineName = "Kelvo";
constexpr const char* PersonName = "Player";  // unless "name" gave one

constexpr const char* ResultTexts[] = {"1-0", "1/2-1/2", "0-1", "*"};

bool boardShown = false;

// A declared result and the game position it belongs to.
struct DeclaredResult {
  int code = 3;
  int recordCount = 0;
  PositionRecord position{};
};
DeclaredResult declared;
// A position replayed or a game read, off the game board.
Board scratch;

HandleOutcome reply(std::string text) { return HandleOutcome{std::move(text), false}; }

// Black's moves on the record: the full-move number grows by one with each.
int blackMovesOnRecord(const Board& b) {
  const int plies = std::max(b.gameRecordCount - 1, 0);
  return b.GameRecord[0].sideToMove == Light ? plies / 2 : (plies + 1) / 2;
}

// The result the position shows: mate, stalemate, a third occurrence, fifty
// moves or no mating material; "*" while the game goes on.
std::string positionResult(Board& b) {
  Move legal[MaxMovesPerPosition];
  if (legalMoves(b, legal) == 0) {
    if (!inCheck(b, b.sideToMove)) return "1/2-1/2";
    return b.sideToMove == Light ? "0-1" : "1-0";
  }
  int seen = 0;
  for (int i = 0; i < b.gameRecordCount; ++i) seen += samePosition(b, b.GameRecord[i]) ? 1 : 0;
  if (seen >= RepetitionDraw || b.fiftyCounter >= FiftyMoveDraw || deadByMaterial(b)) return "1/2-1/2";
  return "*";
}

std::string todayInPgn() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return format("%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The record's length without the predicted reply that stands on the board while pondering.
int gameRecordLength() {
  const bool predicted = searchThread.Pondering && !searchThread.PonderHit;
  return board.gameRecordCount - (predicted && board.gameRecordCount >= 2 ? 1 : 0);
}

// The declared result while the game is where it was declared; else "*".
std::string declaredResult(const Board& b) {
  if (b.gameRecordCount != declared.recordCount || !samePosition(b, declared.position)) return "*";
  return ResultTexts[declared.code];
}

bool readGameFile(const std::string& file, std::string& text) {
  std::error_code ignored;
  // A pipe or a device could block the engine thread.
  if (!std::filesystem::is_regular_file(file, ignored)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  text.resize(MaxGameFileBytes);
  in.read(text.data(), MaxGameFileBytes);
  text.resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

}  // namespace

HandleOutcome sanMove(const EngineMessage& m) {
  Move move;
  if (PositionRefused || EditMode || !parseSan(board, m.argumentText, move)) {
    report().illegalMove(IllegalMoveReason::NotGenerated, Move::none());
    return reply("Move not found in legal moves: " + m.argumentText);
  }
  auto* typed = new EngineMessage(UserMove);
  typed->fromSquare = move.from;
  typed->toSquare = move.to;
  typed->promote = move.promote == NoPromotion ? -1 : move.promote;
  return handleMessage(typed);
}

HandleOutcome boardDisplay(const EngineMessage& m) {
  boardShown = m.commandValue != 0;
  return reply(report().boardDisplaySet(boardShown));
}

HandleOutcome saveGame(const EngineMessage& m) {
  scratch = board;
  // While pondering the predicted reply stands on the board: it is no game move.
  if (searchThread.Pondering && !searchThread.PonderHit && scratch.gameRecordCount >= 2) {
    --scratch.gameRecordCount;
    loadRecordedPosition(scratch, scratch.GameRecord[scratch.gameRecordCount - 1]);
  }
  PgnGame game;
  const int firstMoveNumber = std::max(MoveNumber - blackMovesOnRecord(scratch), 1);
  // A record broken by a changed side to move keeps the moves before the change.
  recordedGame(scratch, firstMoveNumber, game);
  if (scratch.gameRecordCount < 1) game.fen = boardToFen(scratch, MoveNumber);  // edit mode left it empty
  const int engineSide = AnalysisMode ? SideBeforeAnalysis : EngineSide;
  const std::string person = OpponentName.empty() ? PersonName : OpponentName;
  setPgnTag(game, "Event", "Casual game");
  setPgnTag(game, "Site", "?");
  setPgnTag(game, "Date", todayInPgn());
  setPgnTag(game, "Round", "-");
  setPgnTag(game, "White", engineSide == Light ? EngineName : person);
  setPgnTag(game, "Black", engineSide == Dark ? EngineName : person);
  game.result = positionResult(scratch);
  if (game.result == "*") game.result = declaredResult(scratch);
  const std::string text = writePgn(game);
  std::ofstream out(m.argumentText, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return reply(report().gameFileRefused(GameFileProblem::CannotWrite, m.argumentText, ""));
  return reply(report().gameSaved(m.argumentText, static_cast<int>(game.moves.size())));
}

HandleOutcome loadGame(const EngineMessage& m) {
  const std::string& file = m.argumentText;
  std::string text;
  if (!readGameFile(file, text)) return reply(report().gameFileRefused(GameFileProblem::CannotRead, file, ""));
  PgnGame game;
  std::string error;
  if (!readPgn(text, game, error)) return reply(report().gameFileRefused(GameFileProblem::NotAGame, file, error));
  int fullMove = 1;
  if (!game.fen.empty() && !loadFen(scratch, game.fen, &fullMove))
    return reply(report().gameFileRefused(GameFileProblem::NotAGame, file, "impossible starting position"));
  if (!playPgnGame(scratch, game))
    return reply(report().gameFileRefused(GameFileProblem::NotAGame, file, "too many moves"));
  board = scratch;
  MoveNumber = std::clamp(fullMove + blackMovesOnRecord(board), 1, MaxMoveNumber);
  // The side to move is the person's; "go" hands it to the engine.
  EngineSide = 1 - board.sideToMove;
  if (AnalysisMode) SideBeforeAnalysis = EngineSide;
  EditMode = false;
  AnalysisDone = false;
  PositionRefused = false;
  SearchedScoreKnown = false;
  book.inBook = false;
  consoleTurnStarts();
  return reply(report().gameLoaded(file, static_cast<int>(game.moves.size()), board.sideToMove));
}

void declareGameResult(int resultCode) {
  const int count = gameRecordLength();
  if (count < 1 || resultCode < 0 || resultCode > 3) return;
  declared = DeclaredResult{resultCode, count, board.GameRecord[count - 1]};
}

bool sanNamesPonderMove(const std::string& text, Move predicted) {
  if (board.gameRecordCount < 2) return false;
  loadRecordedPosition(scratch, board.GameRecord[board.gameRecordCount - 2]);
  Move named;
  return parseSan(scratch, text, named) && named == predicted;
}

void showMovePlayed(Move move) {
  if (!boardShown || board.gameRecordCount < 2) return;
  loadRecordedPosition(scratch, board.GameRecord[board.gameRecordCount - 2]);
  MoveShown shown;
  shown.mover = scratch.sideToMove;
  shown.move = moveToSan(scratch, move);
  shown.moveNumber = shown.mover == Light ? MoveNumber : MoveNumber - 1;
  shown.diagram = boardDiagram(board);
  for (int side : {Light, Dark})
    shown.clocks[side] = consoleClocksKept() ? consoleClock(side) : side == EngineSide ? EngineClock : OpponentClock;
  report().movePlayed(shown);
}
