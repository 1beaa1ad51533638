// The search thread's storage and the preparation of a decision.
#include "base/platform.h"
#include "eval/eval.h"
#include "search/internal.h"

SearchThread::SearchThread() {
  // Room for the longest game's move text, so that taking a root board in
  // allocates nothing.
  board.gameMoveText.reserve(static_cast<size_t>(GameRecordSize) * 4);
  resetBoard(board);
}

void SearchThread::prepareDecision() {
  stats = SearchStats{};  // NodesExpanded starts at 1
  evaluator.evalCounters = EvalCounters{};
  searchAborted = false;
  SearchStartClock = elapsedMs();
}

void SearchThread::evaluateRoot(const Board& root) {
  evaluator.evaluate(root, Complete);
  evaluator.evaluate(root, Medium);
  evaluator.evaluate(root, Fast);
}
