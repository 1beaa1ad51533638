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

void logWindow(const char* what, int low, int centre, int high, int score) {
  DebugLog("AspWatch", format("%s Previous= %d/%d/%d, New= %d", what, low, centre, high, score), "\n");
}

}  // namespace

bool RootMoves::contains(Move m) const {
  for (int i = 0; i < count; ++i)
    if (moves[i].from == m.from && moves[i].to == m.to && moves[i].promote == m.promote) return true;
  return false;
}

int RootMoves::keepListed(ScoredMove* list, int first, int last) const {
  if (count == 0) return last;
  int kept = first;
  for (int i = first; i < last; ++i)
    if (contains(list[i].move)) list[kept++] = list[i];
  return kept;
}

int RootMoves::dropListed(ScoredMove* list, int first, int last) const {
  int kept = first;
  for (int i = first; i < last; ++i)
    if (!contains(list[i].move)) list[kept++] = list[i];
  return kept;
}

bool mateFound(int score, int mate) {
  const int moves = movesToMate(score);
  return mate > 0 && moves > 0 && moves <= mate;
}

void KeptLine::keep(const Searcher& searcher, int iteration) {
  if (searcher.pvLength[0] <= 0) return;
  for (int k = 0; k < searcher.pvLength[0]; ++k) moves[k] = searcher.pv[0][k];
  length = searcher.pvLength[0];
  depth = iteration;
}

bool KeptLine::restore(Searcher& searcher) const {
  if (searcher.pvLength[0] != 0 || length <= 0) return false;
  for (int k = 0; k < length; ++k) searcher.pv[0][k] = moves[k];
  searcher.pvLength[0] = length;
  return true;
}

void SearchThread::clearPvTables() {
  const PvEntry filler{Move{}, -InfiniteScore};
  for (int p = 0; p < MaxPly; ++p) {
    searcher.pvLength[p] = 0;
    for (int k = 0; k < MaxPly; ++k) searcher.pv[p][k] = filler;
    searcher.printedPv[p] = filler;
  }
  searcher.pv[0][0].move = Move::none();
  searcher.printedPvLength = 0;
  playableLine.length = 0;
  failHighLine.length = 0;
  linesWanted = 0;
  excludedMoves.count = 0;
  iterationLines.count = 0;
  completeLines.count = 0;
}

// One iteration: the aspiration search and at most one re-search.
int SearchThread::searchIteration(int depth, bool nullAllowed) {
  const int w = settings.AspirationWindow;
  const int l = searcher.lastScore;
  failHighLine.length = 0;
  int score = AlphaBeta(0, depth, l - w, l + w, nullAllowed);
  if (score >= l + w) {
    logWindow("Failed high", l - w, l, l + w, score);
    failHighLine.keep(searcher, depth);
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
void SearchThread::fallBackToFirstLegalMove() {
  Move legal = searchMoves.moves[0];
  if (!searcher.pv[0][0].move.isNone() || (searchMoves.count == 0 && !firstLegalMove(board, legal))) return;
  searcher.pv[0][0] = PvEntry{legal, 0};
  searcher.pvLength[0] = 1;
}

bool SearchThread::rootHasMove() const {
  return searcher.prevPvLength > 0 || searcher.pvLength[0] > 0 || playableLine.length > 0 || iterationLines.count > 0 ||
         completeLines.count > 0;
}

// The line to play once the iterations are over, and the depth of the iteration
// that found it. Only root moves searched to the end change the root line (values
// returned after a stop are never stored), and the previous line's move is searched
// first, so an interrupted iteration's line is never worse than the one before:
// it stands whenever it holds a move. Else, after a stop, a move that failed high
// in the interrupted iteration, or the last line found by a complete one.
int SearchThread::settleLine(int lastDepth) {
  if (searcher.pvLength[0] > 0) return lastDepth;
  if (searcher.stopSearch && failHighLine.restore(searcher)) return failHighLine.depth;
  if (playableLine.restore(searcher)) return playableLine.depth;
  return lastDepth;
}

SearchResult SearchThread::Think(const SearchRequest& request) {
  if (request.root != &board) copyBoard(board, *request.root);
  const int maxDepth = request.depth > 0 ? std::min(request.depth, MaxIterationDepth) : MaxIterationDepth;
  searchLimit = SearchLimit{maxDepth, request.exactTime, request.nodes, request.mate};
  searchMoves = request.searchMoves;
  multiPv = request.multiPv;
  Pondering = request.kind == SearchKind::Ponder;
  PonderHit = false;
  SearchResult result{};
  searcher.branchFactor = InitialBranchFactor;
  clearPvTables();
  linesWanted = linesFor(multiPv);
  searcher.maxPlyReached = 0;
  result.move.bits = 0;
  searcher.stopSearch = false;
  searcher.startClock = elapsedMs();
  searcher.allocatedTime = request.budget;
  startHeartbeat();
  searcher.prevPvLength = -1;
  searcher.prevIterationTime = 0;
  rootSideToMove = board.sideToMove;
  searcher.rootPosition = board;

  DebugLog("Think", "HashCleaned: 0", "\n");
  evaluator.computeGameStage(board);
  DebugLog("Think", format("GameStage: %d", evaluator.gameStage), "\n");
  std::memset(historyTable, 0, sizeof historyTable);

  int score = -InfiniteScore;
  int elapsed = 0;
  int lastDepth = 1;  // the deepest iteration that ran
  for (searcher.iterationDepth = 1; searcher.iterationDepth <= maxDepth; ++searcher.iterationDepth) {
    if (searcher.stopSearch) break;
    lastDepth = searcher.iterationDepth;
    searcher.followPv = true;
    const bool nullAllowed = evaluator.gameStage != LateEnding;
    score = linesWanted > 0 ? searchLines(searcher.iterationDepth, nullAllowed)
                            : searchIteration(searcher.iterationDepth, nullAllowed);
    searcher.lastScore = score;
    if (PostMode) PrintThinking(true);
    if (!searcher.stopSearch) {
      for (int k = 0; k < searcher.pvLength[0]; ++k) searcher.prevPv[k] = searcher.pv[0][k];
      searcher.prevPvLength = searcher.pvLength[0];
      playableLine.keep(searcher, searcher.iterationDepth);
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
    if (!searcher.stopSearch && mateFound(score, searchLimit.mate)) break;
    searcher.prevIterationTime = elapsed;
  }

  // From here on the iteration depth is that of the line played.
  const bool linesAdded = linesWanted > 0 && settleLines();
  const int playedDepth = linesWanted > 0 && iterationLines.count > 0 ? searcher.iterationDepth : 0;
  searcher.iterationDepth = playedDepth > 0 ? playedDepth : settleLine(lastDepth);
  fallBackToFirstLegalMove();
  if (linesAdded && PostMode) printLines(iterationLines);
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
  resultLines(result);
  return result;
}

int SearchThread::ponderHit(int budget) {
  PonderHit = true;
  return extendBudget(budget);
}

int SearchThread::extendBudget(int budget) {
  searcher.allocatedTime = budget + thinkElapsed();
  return searcher.allocatedTime;
}

bool SearchThread::moveNow() {
  if (rootHasMove()) return true;
  searcher.allocatedTime = 0;
  return false;
}

void SearchThread::abandon() {
  searcher.stopSearch = true;
  searchAborted = true;
}

void SearchThread::ResetSearcher(const Board& position) {
  searcher.lastScore = evaluator.evaluate(position, Complete);
  searcher.stopSearch = false;
  clearPvTables();
}
