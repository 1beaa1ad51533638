// The time budget of one move from the clocks and the level.
#include <algorithm>
#include <cmath>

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

}  // namespace

int AllocateTime(const TimeControl& c) {
  if (c.engineClock <= MinimumClock) return 0;
  int m;
  if (c.movesToGo > 0) {
    m = c.movesToGo;
  } else if (c.levelMoves == 0) {
    m = SuddenDeathMoves - c.moveNumber / 2;
    if (m <= SuddenDeathFloor) m = SuddenDeathLate;
  } else {
    m = c.levelMoves - c.moveNumber % c.levelMoves;
  }
  if (m < 1) m = 1;  // a negative level or move number must not divide by zero
  int a = c.engineClock / m + c.levelIncrement;
  if (c.moveNumber < EarlyGameMoves) a = static_cast<int>(std::lround(a * EarlyGameFactor));
  a += (c.engineClock - c.opponentClock) / ClockLeadShare;
  // Never plan past the clock: one move before a time control the divisor is 1,
  // and a lead can add more than the clock holds.
  const int reserve = std::max(c.engineClock / ClockReserveShare, MinimumReserve);
  a = std::min(a, std::max(c.engineClock - reserve, 0));
  DebugLog("Engine",
           format("Allocated time: %d - Calc MPS: %d - MPS/BASE/INC: %d/%d/%d", a, m, c.levelMoves,
                  c.levelBase, c.levelIncrement),
           "\n");
  return a;
}
