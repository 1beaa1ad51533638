// A fresh game: engine state, searcher, board and book, and (once) the poll interval.
#include <ctime>

#include "base/output.h"
#include "base/platform.h"
#include "base/settings.h"
#include "board/board.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/strength.h"
#include "eval/eval.h"
#include "search/modern.h"
#include "search/search.h"

namespace {

constexpr int SampleBlock = 64;              // the clock is read every 64 evaluated moves
constexpr int CalibrationCentiseconds = 30;  // length of the timing run
constexpr int CompleteEvalMoves = 4;         // list indices 0..3 get the complete evaluation

// Upper bound on the poll interval. The timing run's make, evaluate and take-back is
// cheaper than a search node (generation, sorting, quiescence), so the measured rate
// is divided by a safety factor before it sets the largest interval allowed.
constexpr int CalibrationMs = CalibrationCentiseconds * 10;
constexpr int TargetPollMs = 100;  // longest acceptable time between two polls
constexpr int NodeCostFactor = 8;  // a search node costs at most this many timed moves
constexpr int MinimumMask = 31;    // the smallest mask the timing run can give

// One pass over the moves of the position at ply 0; counts evaluated moves.
// Returns true once the run has lasted long enough; samples then holds the
// last multiple of 64 reached in this pass.
bool timingPass(int64_t start, int& count, int& samples) {
  bool finished = false;
  searchThread.moveStart[0] = 0;
  searchThread.moveEnd[0] = 0;
  generateMoves(game.board, searchThread.moveStack, searchThread.moveEnd[0]);
  for (int i = searchThread.moveStart[0]; i < searchThread.moveEnd[0]; ++i) {
    const Move m = searchThread.moveStack[i].move;
    UndoRecord undo;
    if (!makeMove(game.board, m, undo)) continue;
    searchThread.evaluator.evaluate(game.board, i - searchThread.moveStart[0] < CompleteEvalMoves ? Complete : Fast);
    ++count;
    takeBack(game.board, m, undo);
    if (count % SampleBlock == 0 && (elapsedMs() - start) / 10 >= CalibrationCentiseconds) {
      finished = true;
      samples = count;
    }
  }
  searchThread.moveStart[0] = 0;
  searchThread.moveEnd[0] = 0;
  return finished;
}

}  // namespace

void calibrateHeartbeat() {
  // The machine's speed does not change between games: the timing run at start-up
  // serves every later game, whose first move would otherwise wait for it. (Without
  // the hint the link-time optimiser builds makeMove differently, with 0.3 % more
  // instructions in the bench.)
  static bool timed = false;
  if (timed) [[unlikely]] {
    DebugLog("Engine", format("Heartbeat is %d", searchThread.heartbeatMask), "\n");
    return;
  }
  timed = true;
  const int64_t start = elapsedMs();
  int count = 0;
  int samples = SampleBlock;
  while (!timingPass(start, count, samples)) {
  }
  int p = 1;
  while (p < samples) p *= 2;
  int mask = p / 2 - 1;
  // Keep the interval of real search nodes well below TargetPollMs.
  const int64_t limit = static_cast<int64_t>(samples) * TargetPollMs / (CalibrationMs * NodeCostFactor);
  while (mask > MinimumMask && mask + 1 > limit) mask /= 2;
  searchThread.heartbeatMask = mask;
  DebugLog("Engine", format("Heartbeat is %d", searchThread.heartbeatMask), "\n");
}

void newGameReset() {
  searchThread.Pondering = false;
  searchThread.PonderHit = false;
  searchThread.PostMode = true;
  game.newGame();
  // After the board's reset: the first aspiration window is centred on the initial
  // position, as at start-up, never on the last game's final one.
  searchThread.ResetSearcher(game.board);
  modernSearch.clearTable();
  if (settings.style == SearchStyle::Modern) modernSearch.prepare(settings.Hash, settings.Threads);
  searchThread.evaluator.resetEvalState();
  loadBook(settings.bookPath);
  for (int p = 0; p < MaxPly; ++p) {
    searchThread.moveStart[p] = 0;
    searchThread.moveEnd[p] = 0;
  }
  calibrateHeartbeat();
  game.strengthChoice.seed(static_cast<uint32_t>(elapsedMs() ^ (static_cast<int64_t>(std::time(nullptr)) << 16)));
  restartConsoleClocks();  // after any timing run, which is nobody's thinking time
}
