// What the engine tells the interface. The engine decides what to say; the
// protocol layer above implements this and words it. Every call writes its
// text to standard output and returns it, so the engine can log it.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "search/search.h"

enum class IllegalMoveReason { NotGenerated, LeavesKingInCheck, RecordFull };
enum class GameEnd { WhiteMates, BlackMates, Stalemate, Repetition };
// What a UCI command asked for that the engine refused.
enum class Refusal { Position, Move, Option, OptionValue, SearchMove };

// The analysis status line: elapsed centiseconds, nodes, depth, root moves
// left to search and root moves in all.
struct SearchStatus {
  int centiseconds;
  int64_t nodes;
  int depth;
  int movesLeft;
  int moveCount;
};

// The statistics of one decision: its score, evaluations and nodes, and the
// milliseconds since the decision began.
struct DecisionStatistics {
  int score;
  int64_t evaluations;
  int64_t nodes;
  int64_t milliseconds;
};

// A move shown to a person at the console: the board after it, the move in
// standard notation with its number and mover, and both clocks.
struct MoveShown {
  std::string diagram;
  std::string move;
  int moveNumber;
  int mover;
  int64_t clocks[2];  // centiseconds left, by colour
};

// Why a game file was refused.
enum class GameFileProblem { CannotRead, NotAGame, CannotWrite };

// Each text says nothing unless a protocol words it: the base class is the
// silent reporter in use before one is installed.
class Reporter {
 public:
  virtual ~Reporter() = default;

  virtual std::string banner(const char* /*version*/) { return {}; }
  virtual std::string protocolModeEntered() { return {}; }
  virtual std::string farewell(int /*quitCode*/) { return {}; }
  virtual std::string boardDiagram(const std::string&) { return {}; }
  virtual std::string illegalMove(IllegalMoveReason, Move /*attempted*/) { return {}; }
  virtual std::string offerDraw() { return {}; }
  virtual std::string hint(Move) { return {}; }
  virtual std::string bookQuery() { return {}; }
  virtual std::string editCommandOutsideEdit(int /*messageType*/) { return {}; }
  virtual std::string illegalPlacement() { return {}; }
  virtual std::string illegalPosition() { return {}; }
  // A setboard of a board without pieces, the FEN as sent: interfaces send one
  // to stop an analysis.
  virtual std::string emptyBoardRefused(const std::string& /*fen*/) { return illegalPosition(); }

  virtual std::string engineMove(int /*moveNumber*/, Move) { return {}; }
  virtual std::string gameEnd(GameEnd) { return {}; }
  virtual std::string resignCount(int /*count*/) { return {}; }  // 1..3 hopeless scores so far
  virtual std::string resign() { return {}; }
  virtual std::string resignCountReset() { return {}; }
  virtual std::string searchEndedIllegal() { return {}; }
  virtual std::string statistics(const DecisionStatistics&) { return {}; }

  virtual std::string thinking(const ThinkingLine&) { return {}; }
  virtual std::string status(const SearchStatus&) { return {}; }

  // UCI only (the xboard texts have no such lines): ready after the commands
  // before, the move of a "go" with the expected reply (Move::none(): none;
  // a best move Move::none(): no legal move), a refused command.
  virtual std::string ready() { return {}; }
  virtual std::string bestMove(Move /*move*/, Move /*ponder*/, bool /*fromBook*/) { return {}; }
  virtual std::string refused(Refusal /*what*/, const std::string& /*detail*/) { return {}; }

  // xboard only: the answer to "ping N" once the commands before it are carried out.
  virtual std::string pong(int /*n*/) { return {}; }

  // Console only: the board after each move on or off, a move shown, the game
  // saved or loaded (moves in plies), a game file refused with the reason.
  virtual std::string boardDisplaySet(bool /*on*/) { return {}; }
  virtual std::string movePlayed(const MoveShown&) { return {}; }
  virtual std::string gameSaved(const std::string& /*file*/, int /*plies*/) { return {}; }
  virtual std::string gameLoaded(const std::string& /*file*/, int /*plies*/, int /*sideToMove*/) { return {}; }
  virtual std::string gameFileRefused(GameFileProblem, const std::string& /*file*/, const std::string& /*detail*/) {
    return {};
  }
};

// The reporter in use; installed before the engine thread starts.
void setReporter(Reporter* reporter);
Reporter& report();
