// The heartbeat: every pollMask + 1 nodes the search prints its line, lets its
// caller look at the pending command and checks the clock.
#include <algorithm>

#include "base/output.h"
#include "base/platform.h"
#include "search/internal.h"

namespace {

// With less than this left to spend (centiseconds) the clock is read every
// ShortPollMask + 1 nodes, a fraction of a millisecond, so that a short budget
// ends on time (and a node count at most that many nodes past it); longer
// searches poll at the calibrated interval.
constexpr int ShortTimeLeft = 100;
constexpr int ShortPollMask = 1023;

}  // namespace

int SearchThread::pollMaskFor(int timeLeft) const {
  const bool shortPoll = timeLeft < ShortTimeLeft || searchLimit.nodes > 0;  // a node count ends near its mark
  return shortPoll ? std::min(heartbeatMask, ShortPollMask) : heartbeatMask;
}

int SearchThread::thinkElapsed() const { return static_cast<int>((elapsedMs() - searcher.startClock) / 10); }

void SearchThread::startHeartbeat() { pollMask = pollMaskFor(searcher.allocatedTime); }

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
  // A spent allocation or node count stops the search even before the root has
  // a move: Think then plays the best root move found so far, or the first legal one.
  if (spent || overNodes || (predictedOverdue && rootHasMove())) {
    searcher.stopSearch = true;
    DebugLog("Heartbeat", "RUN OUT of TIME", "\n");
  }
  // The budget may have changed meanwhile (a ponder hit, "?").
  pollMask = pollMaskFor(searcher.allocatedTime - elapsed);
}
