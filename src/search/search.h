// Search: alpha-beta, quiescence, iterative deepening, the heartbeat, the time
// allocation and the thinking data. It knows nothing of the engine: the engine
// installs the hooks through which it polls commands and writes thinking lines.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/eval.h"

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

// What a command seen during the search asks of it.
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
  int hashfull = -1;  // of the running search's position table, -1 for none
  Position rootPosition;  // the position the search started from
};

struct SearchStats {
  int64_t Nodes = 0;
  int64_t QSkips = 0;
  int64_t NullSkips = 0;
  int64_t MovesSearched = 0;
  int64_t NodesExpanded = 1;
  // Logged in the decision's statistics line, whose format is fixed, but never
  // counted: the search has no static pruning and no position table.
  int64_t StaticSkips = 0;
  int64_t HashNodes = 0;
  int64_t Hits = 0;
};

extern Searcher searcher;
extern SearchStats stats;
extern ScoredMove moveStack[MoveStackSize];
extern int moveStart[MaxPly];
extern int moveEnd[MaxPly];
extern HistoryTable historyTable;

// Switches the engine sets and the search reads.
extern bool PostMode;      // thinking lines on
extern bool Pondering;     // the search runs on the opponent's time
extern bool PonderHit;     // ...and the opponent has played the expected move
extern bool searchAborted;  // a command ended the search: no move is played
extern int64_t SearchStartClock;  // milliseconds, at the start of the decision
extern int heartbeatMask;  // the search polls every heartbeatMask + 1 nodes

// One thinking line: iteration depth, score, centiseconds, nodes and the line,
// led by the pondered move while the opponent's reply is still open.
struct ThinkingLine {
  int depth;
  int score;
  int centiseconds;
  int64_t nodes;
  bool showPonderMove;
  Move ponderMove;
  const PvEntry* pv;
  int pvLength;
  int hashfull = -1;  // the position table's fill in permill; -1: no table
};

// What the search asks of its caller while it runs.
struct SearchHooks {
  // Looks at the pending command, if any: carried out and continue, wrap up
  // (play the best move found), or abort (leave it for the caller).
  PollResult (*pollCommands)() = nullptr;
  void (*thinking)(const ThinkingLine& line) = nullptr;
};
extern SearchHooks searchHooks;

int AlphaBeta(int ply, int depthLimit, int alpha, int beta, bool nullAllowed);
int Quiesce(int ply, int depthLimit, int alpha, int beta);
void SortMoves(int first, int last);
void Think(SearchResult& result, int allocatedTime);
void ResetSearcher();

// Resets the counters and the clock of a decision; the engine loop runs it
// before each one.
void prepareDecision();
// The three root evaluations (Complete, Medium, Fast) before the engine's own
// move: the piece material they leave sets the game stage of the search.
void evaluateRoot();

// The clocks and the level as the interface gave them. Clocks in centiseconds,
// the level's base and increment in seconds x 95.
struct TimeControl {
  int levelMoves;
  int levelBase;
  int levelIncrement;
  int engineClock;
  int opponentClock;
  int moveNumber;
  int movesToGo = 0;  // moves to the next control as the interface counts them; 0: from the level
};
// The time budget of the next move, in centiseconds.
int AllocateTime(const TimeControl& clock);
// The budget of a fixed time per move (centiseconds): all of it, unless the
// engine's clock (when one is known, > 0) is shorter; then what the clock
// leaves after AllocateTime's reserve.
int FixedTimeBudget(int perMove, int engineClock);

// The thinking line of the running search; force prints it even when the
// line has not changed since the last one.
void PrintThinking(bool force);
// Moves to mate of a score from the side to move's point of view: N > 0 when it
// mates in N moves, -N when it is mated in N, 0 for a score that is no mate.
int movesToMate(int score);
// Centiseconds since the running Think began.
int thinkElapsed();
// The search has a move to play: from a completed iteration or this one's root.
bool rootHasMove();
// Side to move at the root of the running search (the board's side changes at
// every node while the search runs).
extern int rootSideToMove;

// Null move: passes the turn, clearing the en passant square (kept in undo).
void MakeNullMove(UndoRecord& undo);
void TakeBackNullMove(const UndoRecord& undo);

// Limits a caller may set on top of the time budget (0: none). depth caps the
// iterations; exactTime spends the whole budget (no iteration is skipped for
// want of time, only the clock stops the search); nodes stops the search at
// the first heartbeat past that count once it has a move.
struct SearchLimit {
  int depth = 0;
  bool exactTime = false;
  int64_t nodes = 0;
};
extern SearchLimit searchLimit;

// Think with an iteration cap (Think searches to MaxIterationDepth); used by the bench.
void ThinkToDepth(SearchResult& result, int allocatedTime, int maxDepth);


// Capacity guards: a node at or beyond plyLimit, or with fewer than
// MaxMovesPerPosition free move-stack entries below stackLimit, returns its static
// evaluation without generating. Lowered only by tests.
struct SearchLimits {
  int plyLimit = MaxPly - 1;
  int stackLimit = MoveStackSize;
};
extern SearchLimits searchLimits;
