// Iterative deepening with aspiration windows, and the searcher's reset.
#include <algorithm>
#include <cstring>

#include "base/output.h"
#include "base/platform.h"
#include "board/board.h"
#include "search/internal.h"

namespace {

constexpr int InitialBranchFactor = 12;
constexpr int MaxBranchRatio = 12;
constexpr int HashTableEntries = 3800000;  // fixed log field: there is no position table

// The last complete iteration's line that holds a move. A re-search that returns
// its bound exactly leaves an empty line, which must not cost the move to play.
PvEntry playablePv[MaxPly];
int playablePvLength = 0;

void keepPlayablePv() {
  if (searcher.pvLength[0] <= 0) return;
  for (int k = 0; k < searcher.pvLength[0]; ++k) playablePv[k] = searcher.pv[0][k];
  playablePvLength = searcher.pvLength[0];
}

void restorePlayablePv() {
  if (searcher.pvLength[0] != 0 || playablePvLength <= 0) return;
  for (int k = 0; k < playablePvLength; ++k) searcher.pv[0][k] = playablePv[k];
  searcher.pvLength[0] = playablePvLength;
}

void logWindow(const char* what, int low, int centre, int high, int score) {
  DebugLog("AspWatch", format("%s Previous= %d/%d/%d, New= %d", what, low, centre, high, score), "\n");
}

// One iteration: the aspiration search and at most one re-search.
int searchIteration(int depth, bool nullAllowed) {
  const int w = settings.AspirationWindow;
  const int l = searcher.lastScore;
  int score = AlphaBeta(0, depth, l - w, l + w, nullAllowed);
  if (score >= l + w) {
    logWindow("Failed high", l - w, l, l + w, score);
    score = AlphaBeta(0, depth, l + w, InfiniteScore, nullAllowed);
    logWindow("Re-search", l + w, l, InfiniteScore, score);
  } else if (score <= l - w) {
    logWindow("Failed low", l - w, l, l + w, score);
    score = AlphaBeta(0, depth, -InfiniteScore, l - w, nullAllowed);
    logWindow("Re-search", -InfiniteScore, l, l - w, score);
  } else {
    logWindow("Not failed", l - w, l, l + w, score);
  }
  return score;
}

// No root move scored, after a stop or an iteration that ended without a line
// (a root held at 0 by the fifty-move counter while every move failed low): the
// first legal move, so that the engine still moves (none only when there is none).
void fallBackToFirstLegalMove() {
  Move legal;
  if (searcher.pv[0][0].move.from != NoSquare || !firstLegalMove(board, legal)) return;
  searcher.pv[0][0] = PvEntry{legal, 0};
  searcher.pvLength[0] = 1;
}

}  // namespace

void clearPvTables() {
  const PvEntry filler{Move{}, -InfiniteScore};
  for (int p = 0; p < MaxPly; ++p) {
    searcher.pvLength[p] = 0;
    for (int k = 0; k < MaxPly; ++k) searcher.pv[p][k] = filler;
    searcher.printedPv[p] = filler;
  }
  searcher.pv[0][0].move.from = NoSquare;
  searcher.printedPvLength = 0;
  playablePvLength = 0;
}

bool rootHasMove() {
  return searcher.prevPvLength > 0 || searcher.pvLength[0] > 0 || playablePvLength > 0;
}

// After a stop, an interrupted iteration that found no line, or that has fewer than
// half of its root moves left, gives way to the previous complete one.
void restorePvAfterStop() {
  if (!searcher.stopSearch || searcher.prevPvLength <= 0) return;
  if (searcher.pvLength[0] != 0 && searcher.rootMovesLeft >= searcher.rootMoveCount / 2) return;
  for (int k = 0; k < searcher.prevPvLength; ++k) searcher.pv[0][k] = searcher.prevPv[k];
  searcher.pvLength[0] = searcher.prevPvLength;
}

void ThinkToDepth(SearchResult& result, int allocatedTime, int maxDepth) {
  maxDepth = std::clamp(maxDepth, 1, MaxIterationDepth);
  searcher.branchFactor = InitialBranchFactor;
  clearPvTables();
  searcher.maxPlyReached = 0;
  result.move.bits = 0;
  searcher.stopSearch = false;
  searcher.startClock = elapsedMs();
  searcher.allocatedTime = allocatedTime;
  searcher.prevPvLength = -1;
  searcher.prevIterationTime = 0;
  rootSideToMove = board.sideToMove;
  searcher.rootPosition = board;

  DebugLog("Think", "HashCleaned: 0", "\n");
  computeGameStage();
  DebugLog("Think", format("GameStage: %d", gameStage), "\n");
  std::memset(historyTable, 0, sizeof historyTable);

  int score = -InfiniteScore;
  int elapsed = 0;
  for (searcher.iterationDepth = 1; searcher.iterationDepth <= maxDepth; ++searcher.iterationDepth) {
    if (searcher.stopSearch) break;
    searcher.followPv = true;
    score = searchIteration(searcher.iterationDepth, gameStage != LateEnding);
    searcher.lastScore = score;
    if (PostMode) PrintThinking(true);
    if (!searcher.stopSearch) {
      for (int k = 0; k < searcher.pvLength[0]; ++k) searcher.prevPv[k] = searcher.pv[0][k];
      searcher.prevPvLength = searcher.pvLength[0];
      keepPlayablePv();
    }
    elapsed = thinkElapsed();
    if (elapsed != 0 && searcher.prevIterationTime != 0) {
      const int r = std::min(elapsed / searcher.prevIterationTime, MaxBranchRatio);
      searcher.branchFactor = (r + searcher.branchFactor) / 2;
    }
    DebugLog("Think",
             format("Ply %d  How long: %d, Time used: %d Hash count %d  Hash Table %d Branch factor %d",
                    searcher.iterationDepth, searcher.allocatedTime, elapsed, 0, HashTableEntries,
                    searcher.branchFactor),
             "\n");
    if (!searchLimit.exactTime && static_cast<int64_t>(searcher.branchFactor) * elapsed > searcher.allocatedTime)
      break;
    searcher.prevIterationTime = elapsed;
  }

  restorePvAfterStop();
  restorePlayablePv();
  fallBackToFirstLegalMove();
  if (PostMode) PrintThinking(false);
  DebugLog("Think", format("Time used: %d", elapsed), "\n");
  DebugLog("Think",
           format("Actual Max depth: %d,   Nominal depth: %d", searcher.maxPlyReached,
                  searcher.iterationDepth),
           "\n");

  // The played line's own score stands after a stop: the interrupted call's value
  // is no search result.
  result.move = searcher.pv[0][0].move;
  if (!searcher.stopSearch && score != -InfiniteScore) {
    searcher.pv[0][0].score = score;
    result.score = score;
  } else {
    result.score = searcher.pv[0][0].score;
  }
}

void Think(SearchResult& result, int allocatedTime) {
  const int depth = searchLimit.depth > 0 ? searchLimit.depth : MaxIterationDepth;
  ThinkToDepth(result, allocatedTime, depth);
}

void ResetSearcher() {
  searcher.lastScore = evaluate(Complete);
  searcher.stopSearch = false;
  clearPvTables();
}
