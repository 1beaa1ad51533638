// The heartbeat: every heartbeatMask + 1 nodes the search prints its line,
// lets its caller look at the pending command and checks the clock.
#include "base/output.h"
#include "base/platform.h"
#include "search/internal.h"

int SearchThread::thinkElapsed() const { return static_cast<int>((elapsedMs() - searcher.startClock) / 10); }

void SearchThread::Heartbeat(bool fromAlphaBeta) {
  if (fromAlphaBeta && PostMode) PrintThinking(false);
  const PollResult poll = searchHooks.pollCommands ? searchHooks.pollCommands() : PollResult::Continue;
  if (poll == PollResult::WrapUp) searcher.stopSearch = true;
  if (poll == PollResult::Abort) {
    searcher.stopSearch = true;
    searchAborted = true;
  }
  const int elapsed = thinkElapsed();
  const bool predictedOverdue =
      !searchLimit.exactTime &&
      static_cast<int64_t>(searcher.prevIterationTime) * searcher.branchFactor > searcher.allocatedTime;
  const bool overNodes = searchLimit.nodes > 0 && stats.Nodes >= searchLimit.nodes;
  const bool spent = elapsed >= searcher.allocatedTime;
  // A spent allocation stops the search even before the root has a move: Think
  // then plays the best root move found so far, or the first legal one.
  if (spent || ((predictedOverdue || overNodes) && rootHasMove())) {
    searcher.stopSearch = true;
    DebugLog("Heartbeat", "RUN OUT of TIME", "\n");
  }
}
