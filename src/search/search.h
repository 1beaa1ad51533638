// Search: alpha-beta, quiescence, iterative deepening, the heartbeat, the time
// allocation and the thinking data. A search runs in a SearchThread, which holds
// everything it reads and writes, its own copy of the root board included; two
// of them can search at once on two threads. It knows nothing of the engine:
// the engine installs the hooks through which it polls commands and writes
// thinking lines.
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

constexpr int MaxMultiPv = 32;

// One root move with its score, as the searches rank their best lines, and
// the iteration that scored it (after a stop, the lines the interrupted
// iteration completed lead, one deeper than the others that follow).
struct RootLine {
  Move move;
  int32_t score;
  int depth = 0;
};

struct SearchResult {
  Move move;  // Move::none() when there is none
  int32_t score;
  // With a request for several lines: the best root moves found, best first
  // (lines[0] is move; the scores descend among lines of one depth);
  // lineCount 0 when only the best move was searched.
  RootLine lines[MaxMultiPv] = {};
  int lineCount = 0;
};

// What a command seen during the search asks of it.
enum class PollResult { Continue, WrapUp, Abort };

struct Searcher {
  Move ponderMove;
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
  int multiPv = 0;    // the line's rank among several best lines (1: the best); 0: the only line
  int selDepth = 0;   // the deepest ply the line's search reached (with several lines)
};

// What the search asks of its caller while it runs.
struct SearchHooks {
  // Looks at the pending command, if any: carried out and continue, wrap up
  // (play the best move found), or abort (leave it for the caller).
  PollResult (*pollCommands)() = nullptr;
  void (*thinking)(const ThinkingLine& line) = nullptr;
};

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
// The time budget of the next move, in centiseconds: between half of the fair
// share (clock / moves to go) and half of the clock.
int AllocateTime(const TimeControl& clock);
// The budget of a fixed time per move (centiseconds): all of it but a
// centisecond for the move line, unless the engine's clock (when one is known,
// > 0) is shorter; then half the clock, as AllocateTime allows at most.
int FixedTimeBudget(int perMove, int engineClock);

// Moves to mate of a score from the side to move's point of view: N > 0 when it
// mates in N moves, -N when it is mated in N, 0 for a score that is no mate.
int movesToMate(int score);
// Limits a caller may set on top of the time budget (0: none). depth caps the
// iterations; exactTime spends the whole budget (no iteration is skipped for
// want of time, only the clock stops the search); nodes stops the search at
// the first heartbeat past that count (with the best root move so far, or the
// first legal one).
struct SearchLimit {
  int depth = 0;
  bool exactTime = false;
  int64_t nodes = 0;
  int mate = 0;
};

// Capacity guards: a node at or beyond plyLimit, or with fewer than
// MaxMovesPerPosition free move-stack entries below stackLimit, returns its static
// evaluation without generating. Lowered only by tests.
struct SearchLimits {
  int plyLimit = MaxPly - 1;
  int stackLimit = MoveStackSize;
};

// What a search is for. A ponder search runs on the opponent's time from the
// expected reply, made at its root: its lines lead with that move until a ponder
// hit makes it the engine's own move.
enum class SearchKind { OwnMove, Ponder, Analysis };

// The root moves a search is restricted to (UCI's searchmoves), each legal in
// its root; none listed: every move.
struct RootMoves {
  static constexpr int Capacity = 256;  // more than any position's legal moves
  Move moves[Capacity];
  int count = 0;

  bool contains(Move m) const;
  // Moves the listed entries of list[first, last) to its front, in their
  // order; returns the new end. Every entry stays when none is listed.
  int keepListed(ScoredMove* list, int first, int last) const;
  // Moves the entries of list[first, last) that are not listed to its front,
  // in their order; returns the new end.
  int dropListed(ScoredMove* list, int first, int last) const;
};

// A mate in at most mate moves (mate > 0) found by a completed iteration:
// the search ends there.
bool mateFound(int score, int mate);

// Everything a search starts from. The root is copied; the budget
// (centiseconds) changes afterwards only through the search's own calls
// (ponderHit, moveNow).
struct SearchRequest {
  const Board* root = nullptr;
  SearchKind kind = SearchKind::OwnMove;
  int budget = 0;
  int depth = 0;  // caps the iterations; 0: MaxIterationDepth
  int64_t nodes = 0;
  bool exactTime = false;
  int mate = 0;          // stop at a mate in at most this many moves; 0: no such stop
  RootMoves searchMoves;  // the root moves searched; none: all
  int multiPv = 1;        // the best lines searched and shown, 1..MaxMultiPv
};

class NodeMoves;

// One of several best root lines: its moves, its score, the iteration that
// found it and the deepest ply its search reached.
struct PvLine {
  PvEntry moves[MaxPly];
  int length = 0;
  int score = 0;
  int searchScore = 0;  // in the search's own units
  int depth = 0;
  int selDepth = 0;
};

// The best root lines of a search, best first.
struct LineSet {
  PvLine lines[MaxMultiPv];
  int count = 0;

  bool holds(Move m) const;
  // Appends the line while there is room.
  void add(const PvEntry* moves, int length, int score, int searchScore, int depth, int selDepth);
  // Best score first; lines of equal score keep their order.
  void sortByScore();
  // Appends the lines of older whose moves it does not hold, up to wanted lines.
  void fillFrom(const LineSet& older, int wanted);
  // The best line whose move is not listed in left, or nullptr.
  const PvLine* firstWithout(const RootMoves& left) const;
  // The lines' moves and scores as result.lines.
  void fill(SearchResult& result) const;
};

// A root line put aside, with the iteration that found it.
struct KeptLine {
  PvEntry moves[MaxPly];
  int length = 0;
  int depth = 0;

  // Keeps the root line when it holds a move.
  void keep(const Searcher& searcher, int iteration);
  // Puts the kept line back in place of an empty root line; false when the
  // root has a line or there is none kept.
  bool restore(Searcher& searcher) const;
};

// One search and everything it reads and writes. The thread that runs it owns
// it; its operations take no lock.
class SearchThread {
 public:
  SearchThread();

  // Think: iterative deepening from a copy of the request's root within its
  // budget, to its depth (MaxIterationDepth when it gives none).
  SearchResult Think(const SearchRequest& request);
  // While the search runs (from its poll): the opponent played the pondered
  // move, so the search becomes the engine's own with budget centiseconds more
  // from now; returns the budget from the search's start.
  int ponderHit(int budget);
  // The same extension for a search that is already the engine's own (UCI's
  // "ponderhit"); returns the budget from the search's start.
  int extendBudget(int budget);
  // Play as soon as there is a move: true when the root has one (the poll then
  // wraps up); otherwise no more time is spent, and the next heartbeat stops
  // with the best root move so far (or the first legal one).
  bool moveNow();
  // The game ended during the search (an accepted draw): it stops, no move is played.
  void abandon();
  // The searcher's reset: the aspiration window's first centre from the
  // evaluation of position, a clear PV.
  void ResetSearcher(const Board& position);
  // Resets the counters and the clock of a decision; the engine loop runs it
  // before each one.
  void prepareDecision();
  // The three root evaluations (Complete, Medium, Fast) of root before the
  // engine's own move: the piece material they leave sets the game stage of the search.
  void evaluateRoot(const Board& root);

  int AlphaBeta(int ply, int depthLimit, int alpha, int beta, bool nullAllowed);
  int Quiesce(int ply, int depthLimit, int alpha, int beta);
  // Quiesce with the record of its entry evaluation: an unknown record is filled
  // in, a known one of the same position is repeated instead of evaluated again.
  int Quiesce(int ply, int depthLimit, int alpha, int beta, EvalRecord* entryEval);
  // Quicksort of moveStack[first..last], descending by score.
  void SortMoves(int first, int last);
  // Puts the entries of the range in SortMoves' order as far as the order among
  // the entries marked in playableAt goes: a range holding fewer than two of them
  // is left as it is, since where they stand among the others does not matter.
  void SortPlayable(int lo, int hi);
  // Null move: passes the turn, clearing the en passant square (kept in undo).
  void MakeNullMove(UndoRecord& undo);
  void TakeBackNullMove(const UndoRecord& undo);

  // Polls the commands and the clock; prints a thinking line first when called
  // from an AlphaBeta node.
  [[gnu::cold, gnu::noinline]] void Heartbeat(bool fromAlphaBeta);
  // Sets pollMask from the search's budget (each heartbeat sets it from the
  // time still left).
  void startHeartbeat();
  // The thinking line of the running search; force prints it even when the
  // line has not changed since the last one.
  void PrintThinking(bool force);
  // Centiseconds since the running Think began.
  int thinkElapsed() const;
  // The search has a move to play: from a completed iteration or this one's root.
  bool rootHasMove() const;
  // Empties the PV tables and the kept lines before a search.
  void clearPvTables();
  // The lines a search for wanted > 1 lines produces: wanted, or fewer when
  // the root has fewer legal moves (among the listed ones); 0 for one line.
  int linesFor(int wanted);
  // Prints the lines best first, each with its rank.
  void printLines(const LineSet& set);
  // The lines of the search's end into result (whose move and score are set)
  // when several were asked for.
  void resultLines(SearchResult& result) const;
  // The lines of the search's end: the last complete iteration's, led by
  // those an interrupted one found; the best one becomes the root line and
  // its depth the iteration depth. True when the interrupted iteration added lines.
  bool settleLines();

  // The node's position: the root's copy, moved through the tree.
  Board board;
  Evaluator evaluator;
  Searcher searcher{};
  SearchStats stats;
  ScoredMove moveStack[MoveStackSize]{};
  int moveStart[MaxPly]{};
  int moveEnd[MaxPly]{};
  // Entries of the move stack that may be legal (1) or are certainly not (0).
  uint8_t playableAt[MoveStackSize]{};
  HistoryTable historyTable{};
  SearchLimit searchLimit;
  SearchLimits searchLimits;
  SearchHooks searchHooks;
  // Side to move at the root of the running search (the board's side changes at
  // every node while the search runs).
  int rootSideToMove = Light;

  // The request's kind, and the switch the caller sets and the search reads.
  bool PostMode = true;  // thinking lines on
  bool Pondering = false;  // a ponder search runs (or ran last) on the opponent's time
  bool PonderHit = false;  // ...and the opponent has played the expected move
  bool searchAborted = false;  // a command ended the search: no move is played
  int64_t SearchStartClock = 0;  // milliseconds, at the start of the decision
  int heartbeatMask = 1023;  // the search polls at least every heartbeatMask + 1 nodes
  RootMoves searchMoves;  // of the running search (read at the root only)
  // Several best lines: how many the running search finds (0: one, the plain
  // search), the root moves of the lines found in the running iteration (left
  // out at the root), that iteration's lines and the last complete one's.
  int multiPv = 1;  // the lines the running search's request asks for
  int linesWanted = 0;
  RootMoves excludedMoves;
  LineSet iterationLines;
  LineSet completeLines;

 private:
  friend class NodeMoves;
  // The poll interval for the time left (centiseconds).
  int pollMaskFor(int timeLeft) const;
  bool atCapacity(int ply) const;
  void followPrevPv(int ply);
  void storePv(int ply, Move m, int score);
  bool tryMove(Move m, bool moverInCheck, int ply, int depthLimit, int beta, int& best, bool& legalFound,
               UndoRecord& undo);
  int searchEvasions(int ply, int depthLimit, int beta, int best, bool& legalFound);
  void partitionRange(int lo, int hi, int& left, int& right, uint8_t* flags);
  // The line to play once the iterations are over; returns the depth of the
  // iteration that found it.
  int settleLine(int lastDepth);
  int searchIteration(int depth, bool nullAllowed);
  // The iteration with several lines; returns the best line's score (when
  // interrupted, that of the line it found or the window's centre).
  int searchLines(int depth, bool nullAllowed);
  void fallBackToFirstLegalMove();
  bool rootPvChanged();
  int playableLength(const PvEntry* line, int length);

  // The last complete iteration's line that holds a move. A re-search that returns
  // its bound exactly leaves an empty line, which must not cost the move to play.
  KeptLine playableLine{};
  // The move that failed high in the running iteration, while its re-search has
  // stored nothing: it has proved better than the line before.
  KeptLine failHighLine{};
  // The nodes call Heartbeat every pollMask + 1 nodes: heartbeatMask, or a few
  // hundred nodes while little time is left.
  int pollMask = 1023;
};
