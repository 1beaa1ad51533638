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
#include "engine/message.h"
#include "engine/reporter.h"
#include "engine/game.h"
#include "eval/endings.h"

namespace {

// The first game of a larger file lies in its beginning.
constexpr std::streamsize MaxGameFileBytes = 4 << 20;
constexpr int RepetitionDraw = 3;   // occurrences of one position
constexpr int FiftyMoveDraw = 100;  // plies without a capture or a pawn move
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
  return game.board.gameRecordCount - (predicted && game.board.gameRecordCount >= 2 ? 1 : 0);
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
  if (game.PositionRefused || game.EditMode || !parseSan(game.board, m.argumentText, move)) {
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
  scratch = game.board;
  // While pondering the predicted reply stands on the board: it is no game move.
  if (searchThread.Pondering && !searchThread.PonderHit && scratch.gameRecordCount >= 2) {
    --scratch.gameRecordCount;
    loadRecordedPosition(scratch, scratch.GameRecord[scratch.gameRecordCount - 1]);
  }
  PgnGame pgn;
  const int firstMoveNumber = std::max(game.MoveNumber - blackMovesOnRecord(scratch), 1);
  // A record broken by a changed side to move keeps the moves before the change.
  recordedGame(scratch, firstMoveNumber, pgn);
  if (scratch.gameRecordCount < 1) pgn.fen = boardToFen(scratch, game.MoveNumber);  // edit mode left it empty
  const int engineSide = game.AnalysisMode ? game.SideBeforeAnalysis : game.EngineSide;
  const std::string person = game.OpponentName.empty() ? PersonName : game.OpponentName;
  setPgnTag(pgn, "Event", "Casual game");
  setPgnTag(pgn, "Site", "?");
  setPgnTag(pgn, "Date", todayInPgn());
  setPgnTag(pgn, "Round", "-");
  setPgnTag(pgn, "White", engineSide == Light ? EngineName : person);
  setPgnTag(pgn, "Black", engineSide == Dark ? EngineName : person);
  pgn.result = positionResult(scratch);
  if (pgn.result == "*") pgn.result = declaredResult(scratch);
  const std::string text = writePgn(pgn);
  std::ofstream out(m.argumentText, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return reply(report().gameFileRefused(GameFileProblem::CannotWrite, m.argumentText, ""));
  return reply(report().gameSaved(m.argumentText, static_cast<int>(pgn.moves.size())));
}

HandleOutcome loadGame(const EngineMessage& m) {
  const std::string& file = m.argumentText;
  std::string text;
  if (!readGameFile(file, text)) return reply(report().gameFileRefused(GameFileProblem::CannotRead, file, ""));
  PgnGame pgn;
  std::string error;
  if (!readPgn(text, pgn, error)) return reply(report().gameFileRefused(GameFileProblem::NotAGame, file, error));
  int fullMove = 1;
  if (!pgn.fen.empty() && !loadFen(scratch, pgn.fen, &fullMove))
    return reply(report().gameFileRefused(GameFileProblem::NotAGame, file, "impossible starting position"));
  if (!playPgnGame(scratch, pgn))
    return reply(report().gameFileRefused(GameFileProblem::NotAGame, file, "too many moves"));
  game.board = scratch;
  game.EditMode = false;
  game.positionSetUp(fullMove + blackMovesOnRecord(game.board));
  // The side to move is the person's; "go" hands it to the engine.
  game.EngineSide = 1 - game.board.sideToMove;
  if (game.AnalysisMode) game.SideBeforeAnalysis = game.EngineSide;
  return reply(report().gameLoaded(file, static_cast<int>(pgn.moves.size()), game.board.sideToMove));
}

void declareGameResult(int resultCode) {
  const int count = gameRecordLength();
  if (count < 1 || resultCode < 0 || resultCode > 3) return;
  declared = DeclaredResult{resultCode, count, game.board.GameRecord[count - 1]};
}

bool sanNamesPonderMove(const std::string& text, Move predicted) {
  if (game.board.gameRecordCount < 2) return false;
  loadRecordedPosition(scratch, game.board.GameRecord[game.board.gameRecordCount - 2]);
  Move named;
  return parseSan(scratch, text, named) && named == predicted;
}

void showMovePlayed(Move move) {
  if (!boardShown || game.board.gameRecordCount < 2) return;
  loadRecordedPosition(scratch, game.board.GameRecord[game.board.gameRecordCount - 2]);
  MoveShown shown;
  shown.mover = scratch.sideToMove;
  shown.move = moveToSan(scratch, move);
  shown.moveNumber = shown.mover == Light ? game.MoveNumber : game.MoveNumber - 1;
  shown.diagram = boardDiagram(game.board);
  for (int side : {Light, Dark})
    shown.clocks[side] = consoleClocksKept() ? consoleClock(side) : side == game.EngineSide ? game.clock.engineClock : game.clock.opponentClock;
  report().movePlayed(shown);
}
