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
enum class Refusal { Position, Move, Option, OptionValue };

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

class Reporter {
 public:
  virtual ~Reporter() = default;

  virtual std::string banner(const char* version) = 0;
  virtual std::string protocolModeEntered() = 0;
  virtual std::string farewell(int quitCode) = 0;
  virtual std::string boardDiagram(const std::string& diagram) = 0;
  virtual std::string illegalMove(IllegalMoveReason reason, Move attempted) = 0;
  virtual std::string offerDraw() = 0;
  virtual std::string hint(Move move) = 0;
  virtual std::string bookQuery() = 0;
  virtual std::string editCommandOutsideEdit(int messageType) = 0;
  virtual std::string illegalPlacement() = 0;
  virtual std::string illegalPosition() = 0;

  virtual std::string engineMove(int moveNumber, Move move) = 0;
  virtual std::string gameEnd(GameEnd end) = 0;
  virtual std::string resignCount(int count) = 0;  // 1..3 hopeless scores so far
  virtual std::string resign() = 0;
  virtual std::string resignCountReset() = 0;
  virtual std::string searchEndedIllegal() = 0;
  virtual std::string statistics(const DecisionStatistics& figures) = 0;

  virtual std::string thinking(const ThinkingLine& line) = 0;
  virtual std::string status(const SearchStatus& status) = 0;

  // UCI only (the xboard texts have no such lines): ready after the commands
  // before, the move of a "go" with the expected reply (from-square 255: none;
  // a best move without from-square: no legal move), a refused command.
  virtual std::string ready() = 0;
  virtual std::string bestMove(Move move, Move ponder, bool fromBook) = 0;
  virtual std::string refused(Refusal what, const std::string& detail) = 0;

  // xboard only: the answer to "ping N" once the commands before it are carried out.
  virtual std::string pong(int) { return {}; }
};

// The reporter in use; installed before the engine thread starts.
void setReporter(Reporter* reporter);
Reporter& report();
