// What the search does with a queued command, the time budget of a move, the
// hint and the analysis status line.
#include <algorithm>
#include <cmath>

#include "board/board.h"
#include "engine/message.h"
#include "engine/state.h"
#include "base/output.h"
#include "base/platform.h"
#include "search/internal.h"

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

int sinceSearchStart() { return static_cast<int>((elapsedMs() - SearchStartClock) / 10); }

bool isPonderHit(const EngineMessage& message) {
  const Move& p = searcher.ponderMove;
  return message.fromSquare == p.from && message.toSquare == p.to &&
         message.promote == static_cast<int8_t>(p.promote);
}

PollResult ponderCheck(const EngineMessage& message) {
  if (!Pondering) return PollResult::Abort;
  if (!isPonderHit(message)) {
    DebugLog("Engine", "Oops - ponder move WRONG!", "\n");
    return PollResult::Abort;
  }
  if (rootSideToMove == Light) ++MoveNumber;
  DebugLog("Engine", "YES!!! GOOD PONDERING CHOICE!", "\n");
  DebugLog("Engine", format("we've spent %d time", sinceSearchStart()), "\n");
  const int a = AllocateTime();
  DebugLog("Engine", format("and we'll spend a total of %d", a + sinceSearchStart()), "\n");
  searcher.allocatedTime = a + sinceSearchStart();
  PonderHit = true;
  if (PostMode) PrintThinking(true);
  return PollResult::Continue;
}

}  // namespace

int thinkElapsed() { return static_cast<int>((elapsedMs() - searcher.startClock) / 10); }

void Heartbeat(bool fromAlphaBeta) {
  if (fromAlphaBeta && PostMode) PrintThinking(false);
  {
    std::unique_lock<std::mutex> held = commandQueue.lock();
    EngineMessage* message = commandQueue.peekMessage(held);
    if (message) {
      switch (HandleMessageWhileThinking(message)) {
        case PollResult::WrapUp:
          searcher.stopSearch = true;
          DebugLog("Heartbeat", "WRAP IT UP", "\n");
          [[fallthrough]];
        case PollResult::Continue:
          commandQueue.removeHead(held);
          DebugLog("Heartbeat", "CONTINUE", "\n");
          break;
        case PollResult::Abort:
          searcher.stopSearch = true;
          searchAborted = true;
          DebugLog("Heartbeat", "ABORT", "\n");
          break;
      }
    }
  }
  const int elapsed = thinkElapsed();
  const bool overdue =
      elapsed >= searcher.allocatedTime ||
      static_cast<int64_t>(searcher.prevIterationTime) * searcher.branchFactor > searcher.allocatedTime;
  if (overdue && rootHasMove()) {
    searcher.stopSearch = true;
    DebugLog("Heartbeat", "RUN OUT of TIME", "\n");
  }
}

PollResult HandleMessageWhileThinking(EngineMessage* message) {
  switch (message->type) {
    case PrintBoard:
      displayBoard();
      return PollResult::Continue;
    case ToggleRandom:
      RandomMode = !RandomMode;
      return PollResult::Continue;
    case Time:
      EngineClock = message->clockValue;
      return PollResult::Continue;
    case Otim:
      OpponentClock = message->clockValue;
      return PollResult::Continue;
    case MoveNow:
      EngineActive = true;
      if (rootHasMove()) return PollResult::WrapUp;
      // Nothing to play yet: spend no more time, so the first heartbeat that
      // has a root move stops the search.
      searcher.allocatedTime = 0;
      return PollResult::Continue;
    case Hint: {
      const Move m = HintMove();
      if (m.from != NoSquare) ConsolePrint("Hint: " + moveToProtocolText(m) + "\n");
      return PollResult::Continue;
    }
    case Post:
      PostMode = true;
      return PollResult::Continue;
    case NoPost:
      PostMode = false;
      return PollResult::Continue;
    case Statistics:
      PrintSearchStatus();
      return PollResult::Continue;
    case Name:
      OpponentName = message->nameText;
      return PollResult::Continue;
    case Rating:
      EngineRating = message->rating1;
      OpponentRating = message->rating2;
      return PollResult::Continue;
    case UserMove:
      return ponderCheck(*message);
    default:
      return PollResult::Abort;
  }
}

int AllocateTime() {
  if (EngineClock <= MinimumClock) return 0;
  int m;
  if (LevelMoves == 0) {
    m = SuddenDeathMoves - MoveNumber / 2;
    if (m <= SuddenDeathFloor) m = SuddenDeathLate;
  } else {
    m = LevelMoves - MoveNumber % LevelMoves;
  }
  if (m < 1) m = 1;  // a negative level or move number must not divide by zero
  int a = EngineClock / m + LevelIncrement;
  if (MoveNumber < EarlyGameMoves) a = static_cast<int>(std::lround(a * EarlyGameFactor));
  a += (EngineClock - OpponentClock) / ClockLeadShare;
  // Never plan past the clock: one move before a time control the divisor is 1,
  // and a lead can add more than the clock holds.
  const int reserve = std::max(EngineClock / ClockReserveShare, MinimumReserve);
  a = std::min(a, std::max(EngineClock - reserve, 0));
  DebugLog("Engine",
           format("Allocated time: %d - Calc MPS: %d - MPS/BASE/INC: %d/%d/%d", a, m, LevelMoves,
                  LevelBase, LevelIncrement),
           "\n");
  return a;
}

Move HintMove() {
  if (Pondering) return searcher.ponderMove;
  if (searcher.pvLength[0] > 1) return searcher.pv[0][1].move;
  Move none;
  none.from = NoSquare;
  return none;
}

void PrintSearchStatus() {
  const std::string line =
      format("stat01: %d %lld %d %d %d\n", thinkElapsed(), static_cast<long long>(stats.Nodes),
             searcher.iterationDepth, searcher.rootMovesLeft, searcher.rootMoveCount);
  ConsolePrint(line);
  DebugLog("Stats", line, "");
}
