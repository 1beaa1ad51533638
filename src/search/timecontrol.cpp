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
constexpr int ClockReserveShare = 10;    // a tenth of the clock is never planned for one move...
constexpr int MinimumReserve = 50;       // ...and never less than half a second

// What the clock keeps back from any one move.
int64_t clockReserve(int64_t clock) { return std::max<int64_t>(clock / ClockReserveShare, MinimumReserve); }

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
  // Never plan past the clock: at the control move the divisor is 1, and a lead
  // can add more than the clock holds.
  a = std::min(a, std::max<int64_t>(clock - clockReserve(clock), 0));
  const int allocated = static_cast<int>(std::max<int64_t>(a, INT_MIN));
  DebugLog("Engine",
           format("Allocated time: %d - Calc MPS: %d - MPS/BASE/INC: %d/%d/%d", allocated, static_cast<int>(m),
                  c.levelMoves, c.levelBase, c.levelIncrement),
           "\n");
  return allocated;
}

int FixedTimeBudget(int perMove, int engineClock) {
  int a = perMove;
  if (engineClock > 0 && engineClock < perMove) {
    a = static_cast<int>(std::max<int64_t>(engineClock - clockReserve(engineClock), 0));
  }
  DebugLog("Engine", format("Allocated time: %d - Time per move: %d - Clock: %d", a, perMove, engineClock), "\n");
  return a;
}
