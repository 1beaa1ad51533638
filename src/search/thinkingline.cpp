// The thinking line: depth, score, time, nodes and the principal variation,
// handed to the caller's hook for wording.
#include "search/internal.h"

namespace {

bool rootPvChanged() {
  const int length = searcher.pvLength[0];
  if (searcher.printedPvLength != length && length != 0) {
    searcher.printedPvLength = length;
    return true;
  }
  for (int k = 0; k < searcher.printedPvLength; ++k)
    if (!(searcher.printedPv[k].move == searcher.pv[0][k].move)) return true;
  return false;
}

}  // namespace

void PrintThinking(bool force) {
  if (rootPvChanged()) force = true;
  const int length = searcher.pvLength[0];
  const Move head = searcher.pv[0][0].move;
  if (!force || length == 0 || head.from == NoSquare || head.raw() == 0) return;

  for (int k = 0; k < length; ++k) searcher.printedPv[k] = searcher.pv[0][k];
  const ThinkingLine line{searcher.iterationDepth, searcher.pv[0][0].score, thinkElapsed(), stats.Nodes,
                          Pondering && !PonderHit, searcher.ponderMove, searcher.pv[0], length};
  if (searchHooks.thinking) searchHooks.thinking(line);
}
