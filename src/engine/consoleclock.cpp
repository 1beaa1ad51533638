// The clocks of a console game: a person sends no "time" or "otim", so the
// engine keeps both clocks itself until an interface does.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/platform.h"
#include "board/board.h"
#include "engine/engine.h"
#include "engine/state.h"

namespace {

constexpr int64_t DefaultBaseSeconds = 300;  // five minutes for the game
constexpr int64_t CentisecondsPerSecond = 100;
constexpr int64_t LevelScale = 95;  // the level's base and increment as the allocation reads them
constexpr int64_t MsPerSecond = 1000;
constexpr int64_t MsPerCentisecond = 10;

bool kept = true;
int levelMoves = 0;
int64_t baseSeconds = DefaultBaseSeconds;
int64_t incrementMs = 0;
int64_t clocks[2] = {DefaultBaseSeconds * CentisecondsPerSecond, DefaultBaseSeconds * CentisecondsPerSecond};
int running = Light;        // the side whose clock runs
int64_t runningSince = 0;  // milliseconds

int64_t runningFor() { return (elapsedMs() - runningSince) / 10; }

int toInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

bool consoleClocksKept() { return kept; }

void stopKeepingConsoleClocks() { kept = false; }

int levelUnits(int64_t milliseconds) {
  return toInt((std::max<int64_t>(milliseconds, 0) * LevelScale + MsPerSecond / 2) / MsPerSecond);
}

void consoleLevel(int moves, int64_t base, int64_t increment) {
  levelMoves = std::max(moves, 0);
  baseSeconds = std::max<int64_t>(base, 0);
  incrementMs = std::max<int64_t>(increment, 0);
  restartConsoleClocks();
}

void restartConsoleClocks() {
  clocks[Light] = clocks[Dark] = baseSeconds * CentisecondsPerSecond;
  consoleTurnStarts();
}

void consoleTurnStarts() {
  running = board.sideToMove;
  runningSince = elapsedMs();
}

void consoleMoveMade(int mover, int moverMoveNumber) {
  if (!kept) return;
  clocks[mover] -= (elapsedMs() - runningSince) / 10;
  clocks[mover] += incrementMs / MsPerCentisecond;
  if (levelMoves > 0 && moverMoveNumber % levelMoves == 0) clocks[mover] += baseSeconds * CentisecondsPerSecond;
  running = 1 - mover;
  runningSince = elapsedMs();
}

int64_t consoleClock(int side) { return clocks[side] - (running == side ? runningFor() : 0); }

TimeControl consoleTimeControl() {
  const int64_t engine = clocks[EngineSide] - (running == EngineSide ? runningFor() : 0);
  const int64_t opponent = clocks[1 - EngineSide] - (running != EngineSide ? runningFor() : 0);
  return TimeControl{levelMoves, levelUnits(baseSeconds * MsPerSecond), levelUnits(incrementMs),
                     toInt(engine), toInt(opponent), MoveNumber, 0};
}
