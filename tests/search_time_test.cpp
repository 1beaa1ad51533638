// Time allocation and the messages a running search handles itself.
#include <climits>

#include "base/platform.h"
#include "base/settings.h"
#include "search_fixture.h"

using namespace searchtest;

namespace {

struct AllocationCase {
  int engineClock, opponentClock, levelMoves, levelIncrement, moveNumber;
  int expected;
};

EngineMessage* message(int type) { return new EngineMessage(type); }

PollResult poll(EngineMessage* m) {
  const PollResult r = HandleMessageWhileThinking(m);
  delete m;
  return r;
}

}  // namespace

TEST(SearchTime, AllocateTimeFollowsClockAndLevel) {
  const AllocationCase cases[] = {
      {600, 600, 0, 0, 1, 11},        // 600 / 60 = 10, x 1.1
      {600, 600, 0, 0, 40, 30},       // the divisor drops from 41 straight to 20
      {600, 600, 0, 0, 38, 14},       // 60 - 19 = 41 moves to go
      {4000, 4000, 40, 0, 1, 110},    // 40 to go at the first move, x 1.1
      {4000, 4000, 40, 0, 39, 2000},  // two to go: the control move still has its share
      {3900, 3900, 40, 0, 41, 97},    // the first move of the next period: 40 to go again
      {900, 900, 0, 0, 1, 17},        // 15 x 1.1 = 16.5 rounds up
      {6000, 6000, 0, 190, 20, 310},  // 6000 / 50 + increment
      {600, 593, 0, 0, 40, 31},       // 7 / 6 = 1
      {600, 607, 0, 0, 40, 29},       // -7 / 6 = -1 (toward zero)
      {5, 0, 0, 0, 1, 0},             // nothing left to spend
      {6, 6, 0, 0, 1, 0},             // 6 / 60 = 0
      // A deficit saves time, down to half of the fair share clock / moves to go.
      {600, 1200, 0, 0, 40, 15},      // 30 - 100 would be -70
      {6050, 8000, 40, 0, 41, 75},    // 151 - 325 would be nothing after the control
      // The control move as Black: White's clock already holds its next period.
      {542, 6747, 40, 0, 40, 271},    // 542 - 1034 would be -492
      // Never more than half the clock on one move.
      {4000, 4000, 40, 0, 40, 2000},  // the control move: 1 to go
      {4000, 4000, 40, 0, 80, 2000},  // ...of the second period
      {6000, 600, 40, 0, 40, 3000},   // nor does a lead plan past the cap
      {600, 600, -3, 0, 1, 300},      // a negative level never divides by zero
      {300, 300, 40, 0, 40, 150},     // a short clock keeps half...
      {40, 40, 40, 0, 40, 20},        // ...and still spends the other half
      {30, 30, 0, 95, 1, 15},         // 0.3 s on the clock and 1 s increment: half the clock
      {10, 10, 0, 1, 20, 1},          // 0.1 s + 0.01 s: the increment
      // Interface input at its limits: no overflow, the cap holds.
      {INT_MAX, 0, 1, 0, 1000000, INT_MAX / 2},
      {100000, 100000, 40, INT_MAX, 1, 50000},
      {100000, 0, 0, 0, INT_MAX, 21666},  // 100000 / 20 + 100000 / 6
  };
  stopKeepingConsoleClocks();  // the interface's clocks
  for (const AllocationCase& c : cases) {
    game.clock.engineClock = c.engineClock;
    game.clock.opponentClock = c.opponentClock;
    game.clock.levelMoves = c.levelMoves;
    game.clock.levelIncrement = c.levelIncrement;
    game.MoveNumber = c.moveNumber;
    EXPECT_EQ(AllocateTime(timeControl()), c.expected) << c.engineClock << " " << c.opponentClock << " "
                                          << c.levelMoves << " " << c.moveNumber;
  }
  game.clock.levelMoves = game.clock.levelIncrement = game.clock.engineClock = game.clock.opponentClock = 0;
  game.MoveNumber = 1;
}

// Move Overhead (ms, rounded up to centiseconds) comes off a budget planned on
// an interface's clock, never below a centisecond; "st" keeps its own margin.
TEST(SearchTime, MoveOverheadShortensClockBudgets) {
  const Settings saved = settings;
  const struct {
    int overheadMs, budget, expected;
  } cases[] = {{0, 500, 500}, {10, 500, 499}, {15, 500, 498}, {500, 500, 450},
               {5000, 500, 1}, {5000, 1, 1}, {10, 0, 0}};
  for (const auto& c : cases) {
    settings.MoveOverhead = c.overheadMs;
    EXPECT_EQ(keepBackOverhead(c.budget), c.expected) << c.overheadMs << " " << c.budget;
  }

  stopKeepingConsoleClocks();
  game.clock.engineClock = game.clock.opponentClock = 30000;  // 300 s: 30000 / 60 x 1.1 = 550
  game.MoveNumber = 1;
  settings.MoveOverhead = 0;
  EXPECT_EQ(moveBudget(), 550);
  settings.MoveOverhead = 1000;
  EXPECT_EQ(moveBudget(), 450);
  game.TimePerMove = 300;
  EXPECT_EQ(moveBudget(), 299);  // the fixed time's own centisecond only
  game.TimePerMove = 0;
  game.clock.engineClock = game.clock.opponentClock = 0;
  settings = saved;
}

TEST(SearchTime, HarmlessMessagesContinueOthersAbort) {
  setUpPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EngineMessage* t = message(Time);
  t->clockValue = 1234;
  EXPECT_EQ(poll(t), PollResult::Continue);
  EXPECT_EQ(game.clock.engineClock, 1234);
  EngineMessage* o = message(Otim);
  o->clockValue = 4321;
  EXPECT_EQ(poll(o), PollResult::Continue);
  EXPECT_EQ(game.clock.opponentClock, 4321);
  searchThread.PostMode = false;
  EXPECT_EQ(poll(message(Post)), PollResult::Continue);
  EXPECT_TRUE(searchThread.PostMode);
  EXPECT_EQ(poll(message(NoPost)), PollResult::Continue);
  EXPECT_FALSE(searchThread.PostMode);
  // "?" before the root has any move: consumed, and the time runs out at once.
  game.EngineActive = false;
  searchThread.searcher.allocatedTime = 500;
  searchThread.searcher.prevPvLength = -1;
  searchThread.searcher.pvLength[0] = 0;
  EXPECT_EQ(poll(message(MoveNow)), PollResult::Continue);
  EXPECT_TRUE(game.EngineActive);
  EXPECT_EQ(searchThread.searcher.allocatedTime, 0);
  // With a move to play it wraps the search up.
  game.EngineActive = false;
  searchThread.searcher.prevPvLength = 1;
  EXPECT_EQ(poll(message(MoveNow)), PollResult::WrapUp);
  EXPECT_TRUE(game.EngineActive);
  // Commands that leave the position and the turn alone are carried out.
  for (int type : {Level, DrawOffer, BookQuery, PonderOn, PonderOff, ToggleRandom, Name, Rating, Hint, Statistics}) {
    PollResult r = PollResult::Abort;
    captureStdout([&] { r = poll(message(type)); });
    EXPECT_EQ(r, PollResult::Continue) << type;
  }
  game.RandomMode = false;
  game.PonderEnabled = false;
  // A draw offer is judged by the running search's last complete iteration:
  // declined, the search goes on; accepted, it ends and no move is played.
  searchThread.searcher.prevPvLength = 1;
  searchThread.searcher.lastScore = -5000;
  searchThread.searcher.stopSearch = searchThread.searchAborted = false;
  game.EngineActive = true;
  std::string answer = captureStdout([&] { EXPECT_EQ(poll(message(DrawOffer)), PollResult::Continue); });
  EXPECT_EQ(answer, "offer draw\n");
  EXPECT_TRUE(searchThread.searcher.stopSearch && searchThread.searchAborted);
  EXPECT_FALSE(game.EngineActive);
  searchThread.searcher.lastScore = -3000;
  searchThread.searcher.stopSearch = searchThread.searchAborted = false;
  game.EngineActive = true;
  answer = captureStdout([&] { EXPECT_EQ(poll(message(DrawOffer)), PollResult::Continue); });
  EXPECT_EQ(answer, "");
  EXPECT_FALSE(searchThread.searcher.stopSearch || searchThread.searchAborted);
  // Those that change the game end the search and wait for the engine loop.
  for (int type : {NewGame, Quit, Force, Go, Undo, Remove, Analyze, ExitAnalysis, EnterEdit, SetBoard,
                   SetWhite, SetBlack, XboardMode, FritzMode, PonderMove, Result})
    EXPECT_EQ(poll(message(type)), PollResult::Abort) << type;
  // "easy" ends a ponder search.
  searchThread.Pondering = true;
  EXPECT_EQ(poll(message(PonderOff)), PollResult::Abort);
  searchThread.Pondering = false;
  // A move while the engine thinks on its own turn ends that search unplayed.
  EngineMessage* u = message(UserMove);
  u->fromSquare = 52;
  u->toSquare = 36;
  EXPECT_EQ(poll(u), PollResult::Abort);
  game.clock.engineClock = game.clock.opponentClock = 0;
}

TEST(SearchTime, PonderHitTurnsThePonderSearchIntoTheRealOne) {
  // The engine (white) ponders on black's predicted reply e2e1n, already made.
  setUpPosition("8/6k1/8/8/8/8/6K1/4n3 w - - 0 1");
  SearchResult unused{};
  unused = thinkOnBoard(Unlimited, 1);  // the root side of the ponder search is white
  searchThread.Pondering = true;
  searchThread.PonderHit = false;
  searchThread.searcher.ponderMove.from = 52;
  searchThread.searcher.ponderMove.to = 60;
  searchThread.searcher.ponderMove.promote = Knight;
  searchThread.searcher.ponderMove.bits = PawnMove | Promotion;
  stopKeepingConsoleClocks();
  game.clock.engineClock = 6000;
  game.clock.opponentClock = 6000;
  game.MoveNumber = 30;
  searchThread.SearchStartClock = elapsedMs();
  searchThread.searcher.allocatedTime = 3600000;

  EngineMessage* queen = message(UserMove);
  queen->fromSquare = 52;
  queen->toSquare = 60;
  queen->promote = Queen;
  EXPECT_EQ(poll(queen), PollResult::Abort);  // another promotion piece is a miss
  EXPECT_FALSE(searchThread.PonderHit);

  // Hint while pondering offers the pondered move with its promotion letter.
  searchThread.searcher.rootPosition = board;
  PollResult r = PollResult::Abort;
  EXPECT_EQ(captureStdout([&] { r = poll(message(Hint)); }), "Hint: e2e1n\n");
  EXPECT_EQ(r, PollResult::Continue);

  EngineMessage* knight = message(UserMove);
  knight->fromSquare = 52;
  knight->toSquare = 60;
  knight->promote = Knight;
  EXPECT_EQ(poll(knight), PollResult::Continue);
  EXPECT_TRUE(searchThread.PonderHit);
  EXPECT_EQ(game.MoveNumber, 31);  // black's move completed move 30
  // 6000 / (60 - 31 / 2) = 133 less the Move Overhead's centisecond, counted
  // from the start of pondering.
  EXPECT_GE(searchThread.searcher.allocatedTime, 132);
  EXPECT_LT(searchThread.searcher.allocatedTime, 132 + 100);

  // Once played, the predicted move is no hint: the engine is to move.
  EXPECT_EQ(captureStdout([&] { r = poll(message(Hint)); }), "");
  EXPECT_EQ(r, PollResult::Continue);
  // "easy" now only stops later pondering: the engine's own search goes on.
  game.PonderEnabled = true;
  EXPECT_EQ(poll(message(PonderOff)), PollResult::Continue);
  EXPECT_FALSE(game.PonderEnabled);
  EXPECT_FALSE(searchThread.searcher.stopSearch || searchThread.searchAborted);
  // The same move again is out of turn now: no second hit.
  EngineMessage* again = message(UserMove);
  again->fromSquare = 52;
  again->toSquare = 60;
  again->promote = Knight;
  EXPECT_EQ(poll(again), PollResult::Abort);
  EXPECT_EQ(game.MoveNumber, 31);
  searchThread.searcher.stopSearch = searchThread.searchAborted = false;
  searchThread.Pondering = searchThread.PonderHit = false;
  game.clock.engineClock = game.clock.opponentClock = 0;
  game.MoveNumber = 1;
}
