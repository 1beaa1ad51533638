// The modern search's workers: one per search thread, each with its board,
// evaluator, path keys, ordering tables, move lists and principal variation;
// they share the position table and the stop flag.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "board/board.h"
#include "board/see.h"
#include "eval/eval.h"
#include "search/modern.h"
#include "search/search.h"
#include "search/tt.h"

// The keys of the game's positions before the root, back to its last
// irreversible move, oldest first.
struct GameKeys {
  uint64_t keys[GameRecordSize];
  int count = 0;
};
// Fills game from root's game record, loading each position on scratch.
void collectGameKeys(const Board& root, Board& scratch, GameKeys& game);

// An iteration a worker searched to its end: depth, score and line.
struct CompletedIteration {
  int depth = 0;  // 0: none
  int score = 0;
  int length = 0;
  Move line[MaxPly + 1];

  void set(int iteration, int value, const Move* moves, int count) {
    depth = iteration;
    score = value;
    length = std::min(count, MaxPly);
    std::copy(moves, moves + length, line);
  }
};

// What the workers of one search share besides the table. The stop flag,
// read at every node, keeps a cache line of its own; the node counts,
// written every few hundred nodes, another.
struct SharedSearch {
  alignas(64) std::atomic<bool> stop{false};
  // Nodes of the helpers and of the main worker, published every
  // countMask + 1 nodes (the main worker's only under a node limit).
  alignas(64) std::atomic<int64_t> helperNodes{0};
  std::atomic<int64_t> mainNodes{0};
  alignas(64) std::mutex completedLock;
  // The completed iterations of this search: the helpers' deepest, and the
  // one of any thread that mates soonest for the side to move.
  CompletedIteration deepest;
  CompletedIteration nearestMate;

  void clearCompleted() {
    std::lock_guard<std::mutex> lock(completedLock);
    deepest.depth = nearestMate.depth = 0;
  }
  // A completed iteration, kept when a helper's deeper than any before or
  // when it mates sooner.
  void offerCompleted(int depth, int score, const Move* line, int length, bool helper) {
    if (length <= 0) return;
    std::lock_guard<std::mutex> lock(completedLock);
    if (helper && depth > deepest.depth) deepest.set(depth, score, line, length);
    if (score > ModernMateBound && (nearestMate.depth == 0 || score > nearestMate.score))
      nearestMate.set(depth, score, line, length);
  }
  // The iteration that beats the main worker's last (of depth, with score)
  // into better: a helper's deepest when deeper, unless score mates sooner
  // (searched with other ordering, a deeper iteration may prune to a longer
  // mate or none); then a mate sooner than that. A mate a thread completed
  // is proven, whatever its depth.
  bool takeBetter(int depth, int score, CompletedIteration& better) {
    std::lock_guard<std::mutex> lock(completedLock);
    bool found = false;
    if (deepest.depth > depth && !(score > ModernMateBound && deepest.score < score)) {
      better = deepest;
      score = deepest.score;
      found = true;
    }
    if (nearestMate.depth > 0 && nearestMate.score > score) {
      better = nearestMate;
      found = true;
    }
    return found;
  }
  static constexpr int64_t CountMask = 1023;
  static constexpr int64_t FineCountMask = 63;  // several threads under a node limit
  int64_t countMask = CountMask;
  int64_t nodeLimit = 0;  // 0: none
  // One line searched: completed iterations are offered, one that beats the
  // main worker's last line may be the result, and a helper's of the last
  // depth may end the search. With several lines only the main thread's count.
  bool helpersDecide = true;
  bool exactTime = false;
  RootMoves searchMoves;  // the root moves searched; none: all
};

// One search thread's state: its board, the keys of the path and the game,
// the ordering tables, the move lists and the principal variation.
class Worker {
 public:
  // A worker searching board with evaluator; the main one (owner given)
  // polls the owner's commands and clock, the others only watch stop.
  Worker(Board& board, Evaluator& evaluator, SearchThread* owner);

  // Gets ready for a search of the board's position on the table: the keys
  // of the game's positions before it, the root's key, empty ordering tables.
  // With keepOrdering the history of the last search stays, halved, and the
  // answers to moves stay (the same game, the table not cleared since).
  void prepare(PositionTable& table, SharedSearch& shared, const GameKeys& game, bool keepOrdering = false);
  // One iteration at the root with the window; stopped() tells whether it ended early.
  int searchRoot(int depth, int alpha, int beta);
  // The main worker: the pending command, if any, through the owner's hook.
  void pollCommands();
  // One iteration with aspiration windows around the previous iteration's score.
  int searchIteration(int depth, int previous);

  // Root moves left out of the search (the lines found before), or none.
  void excludeAtRoot(const RootMoves* moves) { excluded_ = moves; }
  // The deepest ply reached since the last clearSelDepth.
  int selDepth() const { return selDepth_; }
  void clearSelDepth() { selDepth_ = 0; }
  bool stopped() const { return stopped_; }
  int64_t nodes() const { return nodes_; }
  const Move* rootLine() const { return pv_[0]; }
  int rootLineLength() const { return pvLength_[0]; }
  int rootMoveCount() const { return rootMoveCount_; }
  // The score of the root line, also of an iteration ended early.
  int rootScore() const { return rootScore_; }
  Board& board() { return board_; }
  Evaluator& evaluator() { return evaluator_; }

 private:
  // leftOut: a move (packed) not searched, for the test of whether the
  // table move alone holds the node; such a search stores nothing.
  int search(int alpha, int beta, int depth, int ply, bool pvNode, bool nullAllowed = true, uint16_t leftOut = 0);
  int quiesce(int alpha, int beta, int ply, bool pvNode);
  int evaluateNode();
  bool isDraw(int ply) const;
  void orderMoves(ScoredMove* list, int count, uint16_t tableMove, int ply) const;
  int capturedValue(Move m) const {
    return ExchangeValue[(m.bits & EnPassant) ? Pawn : board_.piece[m.to]];
  }
  int& historyOf(Move m) { return history_[board_.sideToMove][m.from][m.to]; }
  // The piece and square of a move on the board before it: the index of the
  // continuation histories.
  int pieceTo(Move m) const { return board_.piece[m.from] * 64 + m.to; }
  // A quiet move's history as the answer to the last move and as the
  // follow-up of the side's move before.
  int continuationHistory(Move m, int ply) const;
  void rewardQuiet(int ply, Move m, int depth, const Move* tried, int triedCount);
  void updatePv(int ply, Move m);
  bool enter(int ply);
  void checkup();
  void pushKey(int ply, uint64_t key, bool irreversible);

  Board& board_;
  Evaluator& evaluator_;
  SearchThread* owner_;  // the main worker's search thread, else null
  PositionTable* table_ = nullptr;
  SharedSearch* shared_ = nullptr;
  int64_t nodes_ = 0;
  bool stopped_ = false;
  int rootMoveCount_ = 0;
  int rootScore_ = 0;
  int rootDepth_ = 0;  // of the iteration
  int selDepth_ = 0;
  const RootMoves* excluded_ = nullptr;

  // Keys of the game's positions since its last irreversible move, then the
  // root's and the path's: the key of ply p is keys_[keyBase_ + p].
  uint64_t keys_[GameRecordSize + MaxPly + 2] = {};
  int keyBase_ = 0;
  // The first index of keys_ a position at ply p may repeat (after the last
  // irreversible move or null move before it).
  int repetitionFloor_[MaxPly + 2] = {};
  // The move lists and the principal variations by ply are not cleared when
  // the worker is built: each entry is written before it is read, and the
  // pages of plies a search never reaches stay unused (a helper costs little).
  union {
    ScoredMove lists_[MaxPly + 1][MaxMovesPerPosition];
  };
  // Ordering: two quiet moves per ply that cut off last, the answer to each
  // move (by its squares) that cut off, and the quiet moves' history by side
  // and squares.
  Move killers_[MaxPly + 2][2] = {};
  Move counters_[64][64] = {};
  int history_[2][64][64] = {};
  // Quiet moves that cut off after a move (by the moved piece and its square)
  // of the opponent, and after one of the own side two plies before.
  static constexpr int PieceSquares = 6 * 64;
  int16_t answerHistory_[PieceSquares][PieceSquares] = {};
  int16_t followHistory_[PieceSquares][PieceSquares] = {};
  int playedPieceTo_[MaxPly + 1] = {};  // pieceTo of the move at each ply, -1 for a null move
  Move played_[MaxPly + 1] = {};  // the move made at each ply of the path
  int staticEvals_[MaxPly + 1] = {};  // of each ply of the path (-ModernInfinite in check)
  int doubleExtensions_[MaxPly + 2] = {};  // on the path to each ply
  union {
    Move pv_[MaxPly + 1][MaxPly + 1];
  };
  int pvLength_[MaxPly + 1] = {};
};

