// Several best root lines: each iteration searches the root once per line,
// leaving out the moves of the lines found before, and ranks the lines.
#include <algorithm>
#include <utility>

#include "search/internal.h"

bool LineSet::holds(Move m) const {
  for (int k = 0; k < count; ++k)
    if (lines[k].moves[0].move == m) return true;
  return false;
}

void LineSet::add(const PvEntry* moves, int length, int score, int searchScore, int depth, int selDepth) {
  if (count >= MaxMultiPv || length <= 0) return;
  PvLine& line = lines[count++];
  line.length = std::min(length, MaxPly);
  std::copy(moves, moves + line.length, line.moves);
  line.moves[0].score = score;
  line.score = score;
  line.searchScore = searchScore;
  line.depth = depth;
  line.selDepth = selDepth;
}

void LineSet::sortByScore() {
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && lines[j - 1].score < lines[j].score; --j) std::swap(lines[j - 1], lines[j]);
}

void LineSet::fillFrom(const LineSet& older, int wanted) {
  wanted = std::min(wanted, MaxMultiPv);
  for (int k = 0; k < older.count && count < wanted; ++k)
    if (!holds(older.lines[k].moves[0].move)) lines[count++] = older.lines[k];
}

const PvLine* LineSet::firstWithout(const RootMoves& left) const {
  for (int k = 0; k < count; ++k)
    if (!left.contains(lines[k].moves[0].move)) return &lines[k];
  return nullptr;
}

void LineSet::fill(SearchResult& result) const {
  result.lineCount = count;
  for (int k = 0; k < count; ++k) result.lines[k] = RootLine{lines[k].moves[0].move, lines[k].score, lines[k].depth};
}

int SearchThread::linesFor(int wanted) {
  if (wanted <= 1) return 0;
  Move legal[MaxMovesPerPosition];
  const int count = legalMoves(board, legal);
  int open = 0;
  for (int i = 0; i < count; ++i)
    if (searchMoves.count == 0 || searchMoves.contains(legal[i])) ++open;
  return std::min({wanted, open, MaxMultiPv});
}

void SearchThread::printLines(const LineSet& set) {
  if (searchAborted || !searchHooks.thinking) return;
  for (int k = 0; k < set.count; ++k) {
    const PvLine& l = set.lines[k];
    const int playable = playableLength(l.moves, l.length);
    if (playable == 0) continue;
    ThinkingLine line{l.depth,   l.score, thinkElapsed(), stats.Nodes, Pondering && !PonderHit, searcher.ponderMove,
                      l.moves, playable, searcher.hashfull};
    line.multiPv = k + 1;
    line.selDepth = l.selDepth;
    searchHooks.thinking(line);
  }
}

void SearchThread::resultLines(SearchResult& result) const {
  if (linesWanted == 0) return;
  if (iterationLines.count > 0) {
    iterationLines.fill(result);
  } else if (!result.move.isNone()) {
    result.lines[0] = RootLine{result.move, result.score, searcher.iterationDepth};
    result.lineCount = 1;
  }
}

bool SearchThread::settleLines() {
  bool added = false;
  if (searcher.stopSearch) {
    added = iterationLines.count > 0;
    iterationLines.sortByScore();
    iterationLines.fillFrom(completeLines, linesWanted);
  }
  if (iterationLines.count == 0) return false;
  const PvLine& best = iterationLines.lines[0];
  std::copy(best.moves, best.moves + best.length, searcher.pv[0]);
  searcher.pvLength[0] = best.length;
  searcher.iterationDepth = best.depth;
  return added;
}

// Each line with the aspiration window around its move's score in the last
// iteration, that line searched first; a line whose re-search returned its
// bound exactly (no move stored) is searched again with the full window.
int SearchThread::searchLines(int depth, bool nullAllowed) {
  const int centre = searcher.lastScore;
  const int deepestBefore = searcher.maxPlyReached;
  iterationLines.count = 0;
  excludedMoves.count = 0;
  for (int k = 0; k < linesWanted; ++k) {
    const PvLine* before = completeLines.firstWithout(excludedMoves);
    if (before) {
      std::copy(before->moves, before->moves + before->length, searcher.prevPv);
      searcher.prevPvLength = before->length;
      searcher.lastScore = before->score;
    } else {
      searcher.prevPvLength = 0;
      searcher.lastScore = k == 0 ? centre : iterationLines.lines[k - 1].score;
    }
    searcher.followPv = true;
    searcher.maxPlyReached = 0;
    int score = searchIteration(depth, nullAllowed);
    if (!searcher.stopSearch && searcher.pvLength[0] == 0)
      score = AlphaBeta(0, depth, -InfiniteScore, InfiniteScore, nullAllowed);
    const int deepest = searcher.maxPlyReached;
    searcher.maxPlyReached = std::max(deepestBefore, deepest);
    // An interrupted first line stands when a root move was searched to its
    // end: it was searched after the last iteration's best, so it is no worse.
    if (searcher.stopSearch) {
      if (k == 0 && searcher.pvLength[0] > 0)
        iterationLines.add(searcher.pv[0], searcher.pvLength[0], searcher.pv[0][0].score, searcher.pv[0][0].score,
                           depth, deepest);
      return iterationLines.count > 0 ? iterationLines.lines[0].score : centre;
    }
    if (searcher.pvLength[0] == 0) break;
    iterationLines.add(searcher.pv[0], searcher.pvLength[0], score, score, depth, deepest);
    excludedMoves.moves[excludedMoves.count++] = searcher.pv[0][0].move;
  }
  excludedMoves.count = 0;
  if (iterationLines.count == 0) return -InfiniteScore;
  iterationLines.sortByScore();
  completeLines = iterationLines;
  settleLines();
  return iterationLines.lines[0].score;
}
