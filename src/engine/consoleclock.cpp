// The console clocks of the game: charged, refilled and read for the time allocation.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/platform.h"
#include "board/board.h"
#include "engine/engine.h"
#include "engine/game.h"

namespace {

// Keeps a centisecond countdown for each side. The stored clocks change only at a move or a
// restart; in between, readers subtract the time since runningSince from the running side's clock.
// Restarting refills both clocks and then starts the turn from the board's side to move, so the
// board must be set up first.
constexpr int64_t CentisecondsPerSecond = 100;
constexpr int64_t LevelScale = 95;  // the level's base and increment as the allocation reads them
constexpr int64_t MsPerSecond = 1000;
constexpr int64_t MsPerCentisecond = 10;

int64_t runningFor(const ConsoleClocks& c) { return (elapsedMs() - c.runningSince) / 10; }

// Saturates instead of wrapping, since a level's base is bounded only from below.
int toInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

bool consoleClocksKept() { return game.console.kept; }

void stopKeepingConsoleClocks() { game.console.kept = false; }

// Adding half the divisor rounds to nearest: 2500 ms gives (237500 + 500) / 1000 = 238.
int levelUnits(int64_t milliseconds) {
  return toInt((std::max<int64_t>(milliseconds, 0) * LevelScale + MsPerSecond / 2) / MsPerSecond);
}

void consoleLevel(int moves, int64_t base, int64_t increment) {
  ConsoleClocks& c = game.console;
  c.levelMoves = std::max(moves, 0);
  c.baseSeconds = std::max<int64_t>(base, 0);
  c.incrementMs = std::max<int64_t>(increment, 0);
  restartConsoleClocks();
}

void restartConsoleClocks() {
  ConsoleClocks& c = game.console;
  c.clocks[Light] = c.clocks[Dark] = c.baseSeconds * CentisecondsPerSecond;
  consoleTurnStarts();
}

// Time already run since the last start is dropped, not charged to either side.
void consoleTurnStarts() {
  game.console.running = game.board.sideToMove;
  game.console.runningSince = elapsedMs();
}

void consoleMoveMade(int mover, int moverMoveNumber) {
  ConsoleClocks& c = game.console;
  if (!c.kept) return;
  c.clocks[mover] -= (elapsedMs() - c.runningSince) / 10;
  c.clocks[mover] += c.incrementMs / MsPerCentisecond;
  // With 40 moves a level, moves 40, 80 and so on add the base to what is left; zero means no
  // periods and must not reach the modulo.
  if (c.levelMoves > 0 && moverMoveNumber % c.levelMoves == 0) c.clocks[mover] += c.baseSeconds * CentisecondsPerSecond;
  c.running = 1 - mover;
  c.runningSince = elapsedMs();
}

int64_t consoleClock(int side) {
  const ConsoleClocks& c = game.console;
  return c.clocks[side] - (c.running == side ? runningFor(c) : 0);
}

TimeControl consoleTimeControl() {
  const ConsoleClocks& c = game.console;
  const int side = game.EngineSide;
  const int64_t engine = c.clocks[side] - (c.running == side ? runningFor(c) : 0);
  const int64_t opponent = c.clocks[1 - side] - (c.running != side ? runningFor(c) : 0);
  return TimeControl{c.levelMoves, levelUnits(c.baseSeconds * MsPerSecond), levelUnits(c.incrementMs),
                     toInt(engine), toInt(opponent), game.MoveNumber, 0};
}
