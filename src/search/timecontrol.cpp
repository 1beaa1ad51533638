// The time budget of one move from the clocks and the level.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "base/output.h"
#include "search/search.h"

namespace {

constexpr int MinimumClock = 5;          // centiseconds; below this nothing is allocated
constexpr int SuddenDeathMoves = 60;     // moves to go at the start of a game on one clock
constexpr int SuddenDeathFloor = 40;     // at or below this the estimate drops to...
constexpr int SuddenDeathLate = 20;      // ...this many moves
constexpr int EarlyGameMoves = 12;       // moves before this get 10 % more time
constexpr double EarlyGameFactor = 1.1;
constexpr int ClockLeadShare = 6;        // a sixth of the clock difference is spent or saved
constexpr int FairShareDivisor = 2;      // never less than half of clock / moves to go...
constexpr int ClockShareDivisor = 2;     // ...nor more than half of the clock on one move
constexpr int MoveLatency = 1;           // a fixed time per move ends this much early for the move line

// The most one move may plan on the clock: half of it, so the reserve shrinks
// with the clock and a short clock still spends its increment.
int64_t clockCap(int64_t clock) { return clock / ClockShareDivisor; }

}  // namespace

int AllocateTime(const TimeControl& c) {
  if (c.engineClock <= MinimumClock) return 0;
  // 64-bit throughout: clocks, increments and move numbers come from the interface.
  const int64_t moveNumber = std::max(c.moveNumber, 1);
  int64_t m;
  if (c.movesToGo > 0) {
    m = c.movesToGo;
  } else if (c.levelMoves == 0) {
    m = SuddenDeathMoves - moveNumber / 2;
    if (m <= SuddenDeathFloor) m = SuddenDeathLate;
  } else {
    // The control move itself has one move to go; the move after it starts a new period.
    m = c.levelMoves - (moveNumber - 1) % c.levelMoves;
  }
  if (m < 1) m = 1;  // a negative level must not divide by zero
  const int64_t clock = c.engineClock;
  int64_t a = clock / m + c.levelIncrement;
  if (moveNumber < EarlyGameMoves) a = std::llround(static_cast<double>(a) * EarlyGameFactor);
  a += (clock - c.opponentClock) / ClockLeadShare;
  // A deficit saves time but leaves the move its fair share; at the control
  // move, where the opponent's clock may already hold its next period, this
  // floor meets the cap. Never plan past the cap: a lead or an increment can
  // add more than the clock holds.
  a = std::max(a, clock / (m * FairShareDivisor));
  a = std::min(a, clockCap(clock));
  const int allocated = static_cast<int>(a);
  DebugLog("Engine",
           format("Allocated time: %d - Calc MPS: %d - MPS/BASE/INC: %d/%d/%d", allocated, static_cast<int>(m),
                  c.levelMoves, c.levelBase, c.levelIncrement),
           "\n");
  return allocated;
}

int FixedTimeBudget(int perMove, int engineClock) {
  int a = std::max(perMove - MoveLatency, 0);
  if (engineClock > 0 && engineClock < perMove) a = static_cast<int>(clockCap(engineClock));
  DebugLog("Engine", format("Allocated time: %d - Time per move: %d - Clock: %d", a, perMove, engineClock), "\n");
  return a;
}
