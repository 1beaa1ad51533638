// The engine thread's game and search, with their values at program start, and
// the entry of moves and positions into the game.
#include "engine/game.h"

#include <algorithm>

#include "base/output.h"
#include "base/settings.h"
#include "board/board.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/reporter.h"

namespace {

constexpr int MaxMoveNumber = 10000000;

}  // namespace

Game::Game() { resetBoard(board); }

void Game::countMove(int mover) {
  consoleMoveMade(mover, MoveNumber);
  if (mover == Dark) ++MoveNumber;
  AnalysisDone = false;
}

void Game::moveMade(Move m, bool claim) {
  countMove(1 - board.sideToMove);
  if (claim && inRepeatList(board)) {
    DebugLog("Engine", report().gameEnd(GameEnd::Repetition), "");
    EngineActive = false;
  }
  recordGameMove(board, m);
}

bool Game::ponderReplyMade(Move reply) {
  UndoRecord undo;
  if (!makeMove(board, reply, undo)) return false;
  recordGameMove(board, reply);
  return true;
}

void Game::ponderedReplyPlayed(int mover) { countMove(mover); }

void Game::ponderReplyTakenBack() {
  popGameMove(board);
  PonderBlocked = true;
}

bool Game::loadPosition(const std::string& fen) {
  int fullMove = 1;
  if (!loadFen(board, fen, &fullMove)) return false;
  positionSetUp(fullMove);
  return true;
}

void Game::positionSetUp(int fullMoveNumber) {
  MoveNumber = std::clamp(fullMoveNumber, 1, MaxMoveNumber);
  AnalysisDone = false;
  PositionRefused = false;
  SearchedScoreKnown = false;
  consoleTurnStarts();
  book.inBook = false;  // a book line never fits a set-up position
}

bool Game::bookMove(Move& move) {
  int from = 0, to = 0;
  return settings.OwnBook && probeBook(board.gameMoveText, from, to) && findMove(board, from, to, AnyPromotion, move) &&
         isLegalMove(board, move);
}

// Kings and the side not to move out of check, as setboard checks them.
bool Game::positionIsPossible() const {
  int kings[2] = {0, 0};
  for (int sq = 0; sq < 64; ++sq)
    if (board.piece[sq] == King) ++kings[board.color[sq]];
  return kings[Light] == 1 && kings[Dark] == 1 && !inCheck(board, 1 - board.sideToMove);
}

bool Game::checkPosition() {
  PositionRefused = !positionIsPossible();
  if (board.gameRecordCount > 0)
    board.GameRecord[board.gameRecordCount - 1].sideToMove = board.sideToMove;
  else if (!PositionRefused)
    startGameRecord(board);
  return !PositionRefused;
}

void Game::takeBack(int moves) {
  for (int i = 0; i < moves; ++i) {
    const int before = board.gameRecordCount;
    popGameMove(board);
    // Taking back a Dark move lowers the move number.
    if (board.gameRecordCount < before && board.sideToMove == Dark && MoveNumber > 1) --MoveNumber;
  }
  // A take-back returns to a position of the game: one refused when "white" or
  // "black" gave it an impossible side to move is playable again once left.
  if (PositionRefused) PositionRefused = !positionIsPossible();
  AnalysisDone = false;
  SearchedScoreKnown = false;
  consoleTurnStarts();
}

void Game::newGame() {
  EngineSide = Dark;
  EngineActive = true;
  PonderEnabled = false;
  PonderBlocked = false;
  EditMode = false;
  AnalysisDone = false;
  clock = TimeControl{0, 0, 0, 0, 0, 1, 0};
  OpponentName.clear();
  EngineRating = DefaultRating;
  OpponentRating = DefaultRating;
  MoveNumber = 1;
  // A new game drops "st" and "sd" as it drops the level.
  TimePerMove = 0;
  DepthLimit = 0;
  SearchedScoreKnown = false;
  PositionRefused = false;
  resetBoard(board);
}

void Game::setLevel(int moves, int64_t baseSeconds, int64_t incrementMs) {
  constexpr int64_t MsPerSecond = 1000;
  clock.levelMoves = moves;
  clock.levelBase = levelUnits(baseSeconds * MsPerSecond);
  clock.levelIncrement = levelUnits(incrementMs);
  if (consoleClocksKept()) consoleLevel(moves, baseSeconds, incrementMs);
}

void Game::setEngineClock(int centiseconds) {
  stopKeepingConsoleClocks();
  clock.engineClock = centiseconds;
}

void Game::setOpponentClock(int centiseconds) {
  stopKeepingConsoleClocks();
  clock.opponentClock = centiseconds;
}

Game game;
SearchThread searchThread;
ModernSearch modernSearch;
