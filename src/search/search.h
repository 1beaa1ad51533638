// Search: alpha-beta, quiescence, iterative deepening, polling, thinking output
// and completing the engine's move.
#pragma once

#include <cstdint>

#include "board/board.h"

constexpr int MaxPly = 128;
constexpr int MoveStackSize = 4128;
constexpr int MaxIterationDepth = 32;

struct PvEntry {
  Move move;
  int32_t score;
};

struct SearchResult {
  Move move;  // from 255 when there is none
  int32_t score;
};

enum class PollResult { Continue, WrapUp, Abort };

struct Searcher {
  Move ponderMove;
  UndoRecord ponderUndo;
  int lastScore;
  int rootMovesLeft;
  int rootMoveCount;
  PvEntry pv[MaxPly][MaxPly];
  int pvLength[MaxPly];
  PvEntry prevPv[MaxPly];
  int prevPvLength;
  int prevIterationTime;
  PvEntry printedPv[MaxPly];
  int printedPvLength;
  bool stopSearch;
  int64_t startClock;
  int allocatedTime;
  int maxPlyReached;
  int iterationDepth;
  int branchFactor;
  bool followPv;
};

struct SearchStats {
  int64_t Nodes = 0;
  int64_t QSkips = 0;
  int64_t NullSkips = 0;
  int64_t MovesSearched = 0;
  int64_t NodesExpanded = 1;
  int64_t StaticSkips = 0;
  int64_t HashNodes = 0;
  int64_t Hits = 0;
};

extern Searcher searcher;
extern SearchStats stats;
extern ScoredMove moveStack[MoveStackSize];
extern int moveStart[MaxPly];
extern int moveEnd[MaxPly];

int AlphaBeta(int ply, int depthLimit, int alpha, int beta, bool nullAllowed);
int Quiesce(int ply, int depthLimit, int alpha, int beta);
void SortMoves(int first, int last);
void Think(SearchResult& result, int allocatedTime);
void ResetSearcher();

PollResult HandleMessageWhileThinking(struct EngineMessage* message);
int AllocateTime();
Move HintMove();
void PrintSearchStatus();
void PrintThinking(bool force);
void completeEngineMove(const SearchResult& result);

// Null move: passes the turn, clearing the en passant square (kept in undo).
void MakeNullMove(UndoRecord& undo);
void TakeBackNullMove(const UndoRecord& undo);

// Think with an iteration cap (Think searches to MaxIterationDepth); used by the bench.
void ThinkToDepth(SearchResult& result, int allocatedTime, int maxDepth);

// Consecutive engine moves scored below the resign threshold (0..4); lives for the run.
extern int ResignCounter;

// Capacity guards: a node at or beyond plyLimit, or with fewer than
// MaxMovesPerPosition free move-stack entries below stackLimit, returns its static
// evaluation without generating. Lowered only by tests.
struct SearchLimits {
  int plyLimit = MaxPly - 1;
  int stackLimit = MoveStackSize;
};
extern SearchLimits searchLimits;
