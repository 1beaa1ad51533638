// The searcher's storage, the switches the engine sets, and the preparation
// of a decision.
#include "base/platform.h"
#include "eval/eval.h"
#include "search/internal.h"

Searcher searcher;
SearchStats stats;
ScoredMove moveStack[MoveStackSize];
int moveStart[MaxPly];
int moveEnd[MaxPly];
HistoryTable historyTable;
SearchLimits searchLimits;
SearchHooks searchHooks;
SearchLimit searchLimit;
int rootSideToMove = Light;

bool PostMode = true;
bool Pondering = false;
bool PonderHit = false;
bool searchAborted = false;
int64_t SearchStartClock = 0;
int heartbeatMask = 1023;

void prepareDecision() {
  stats = SearchStats{};  // NodesExpanded starts at 1
  evalCounters = EvalCounters{};
  searchAborted = false;
  SearchStartClock = elapsedMs();
}

void evaluateRoot() {
  evaluate(Complete);
  evaluate(Medium);
  evaluate(Fast);
}
