// Engine control through the real executable: commands during thinking,
// positions the first iteration cannot finish, hints, draw offers, analysis,
// edit mode, take-backs, clock input at its limits and the console's clocks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kelvo_process.h"
#include "support.h"

namespace {

const std::string Ini = "[Main]\nDebugFile=kelvo.log\n";
constexpr int Timeout = 20000;
const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";
const char* const BookQueryText = "\tthis is not training program\n";

using testsupport::count;

void sendAll(KelvoProcess& k, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) k.send(line);
}

// "bk" answers once every command before it has been handled.
bool sync(KelvoProcess& k) {
  const size_t from = k.output().size();
  k.send("bk");
  return k.readUntil(BookQueryText, Timeout, from);
}

std::string quit(KelvoProcess& k) {
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0) << k.output();
  return k.debugLog();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(EngineControl, DrawOfferDuringThinkingStillGetsAMove) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {"xboard", "protover 2", "new", "post", "force",
              "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go"});
  ASSERT_TRUE(k.readUntil("move ", Timeout)) << k.output();
  ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  const size_t from = k.output().size();
  sendAll(k, {"time 30000", "otim 30000", "a7a6"});
  sleepMs(500);
  k.send("draw");
  ASSERT_TRUE(k.readUntil("move ", 30000, from)) << k.output();
  EXPECT_EQ(k.output().find("offer draw"), std::string::npos) << k.output();
  quit(k);
}

TEST(EngineControl, HarmlessCommandsDuringThinkingLeaveItPlaying) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {"xboard", "new", "force", "post", std::string("setboard ") + Middlegame, "time 3000", "otim 3000",
              "go"});
  ASSERT_TRUE(k.readUntil("\n 2 ", Timeout)) << k.output();
  sendAll(k, {"draw", "hard", "easy", "bk", "level 40 5 0", "random", "random", "name someone", "rating 2000 1900",
              "hint", ".", "post", "time 3000", "otim 3000"});
  ASSERT_TRUE(k.readUntil("move ", Timeout)) << k.output();
  const std::string log = quit(k);
  EXPECT_EQ(log.find("Heartbeat: ABORT"), std::string::npos) << log;
}

TEST(EngineControl, FirstIterationThatCannotFinishStillMoves) {
  // 15 queens a side: depth 1 does not end within a second. "?" plays at once too.
  const std::string queens = "setboard qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1";
  for (const char* trigger : {"", "?"}) {
    KelvoProcess k(Ini, nullptr);
    sendAll(k, {"xboard", "new", "force", queens, "time 100", "otim 100", "go"});
    if (*trigger) k.send(trigger);
    ASSERT_TRUE(k.readUntil("move ", 10000)) << trigger << "\n" << k.output();
    ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
    const std::string& out = k.output();
    EXPECT_EQ(out.find("mates"), std::string::npos) << out;
    EXPECT_EQ(out.find("Stalemate"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    quit(k);
  }
}

TEST(EngineControl, HintIsALegalMoveOfTheCurrentPosition) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {"xboard", "new", "time 3000", "otim 3000", "e2e4"});
  ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  size_t from = k.output().size();
  k.send("hint");
  ASSERT_TRUE(k.readUntil("Hint: ", Timeout, from)) << k.output();
  ASSERT_TRUE(k.readUntil("\n", Timeout, k.output().find("Hint: ", from)));
  const size_t at = k.output().find("Hint: ", from) + 6;
  const std::string expected = k.output().substr(at, k.output().find('\n', at) - at);
  // The expected reply played, then a Black move: the old reply is no hint now.
  sendAll(k, {"force", expected, "a7a6"});
  ASSERT_TRUE(sync(k));
  from = k.output().size();
  k.send("hint");
  ASSERT_TRUE(sync(k));
  EXPECT_EQ(k.output().find("Hint: ", from), std::string::npos) << k.output();
  quit(k);
}

TEST(EngineControl, HintInBookIsTheBookMove) {
  KelvoProcess k(Ini, "e2e4e7e5g1f3b8c6\n");
  sendAll(k, {"xboard", "new", "e2e4"});
  ASSERT_TRUE(k.readUntil("move e7e5\n", Timeout)) << k.output();
  const size_t from = k.output().size();
  k.send("hint");
  ASSERT_TRUE(k.readUntil("Hint: g1f3\n", Timeout, from)) << k.output();
  quit(k);
}

TEST(EngineControl, DrawWithoutASearchedScoreIsDeclined) {
  const std::vector<std::vector<std::string>> sessions = {
      {"xboard", "new", "e2e4"},  // a book reply
      {"xboard", "new", "force", "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
  };
  for (const auto& session : sessions) {
    KelvoProcess k(Ini, "e2e4e7e5g1f3b8c6\n");
    sendAll(k, session);
    if (session.back() == "e2e4") {
      ASSERT_TRUE(k.readUntil("move e7e5\n", Timeout)) << k.output();
    }
    k.send("draw");
    ASSERT_TRUE(sync(k));
    EXPECT_EQ(k.output().find("offer draw"), std::string::npos) << session.back() << k.output();
    quit(k);
  }
}

TEST(EngineControl, AnalysisFollowsEveryChangeOfThePosition) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {"xboard", "new", "force", std::string("setboard ") + Middlegame, "analyze"});
  ASSERT_TRUE(k.readUntil("\n 3 ", Timeout)) << k.output();
  size_t from = k.output().size();
  k.send("a2a3");
  ASSERT_TRUE(k.readUntil("\n 3 ", Timeout, from)) << k.output();
  from = k.output().size();
  k.send("undo");  // back to the first position: analysed afresh
  ASSERT_TRUE(k.readUntil("\n 3 ", Timeout, from)) << k.output();
  from = k.output().size();
  k.send("setboard 8/5k2/8/8/8/8/3R4/4K3 w - - 0 1");
  ASSERT_TRUE(k.readUntil("\n 3 ", Timeout, from)) << k.output();
  sendAll(k, {"exit", "force", "go"});  // the same rook ending played
  ASSERT_TRUE(k.readUntil("move ", Timeout)) << k.output();
  const std::string log = quit(k);
  EXPECT_EQ(count(log, "Think: GameStage: "), 5u) << log;
  // The ending's stage in analysis is the one its play uses.
  const size_t last = log.rfind("Think: GameStage: ");
  const size_t before = log.rfind("Think: GameStage: ", last - 1);
  ASSERT_NE(before, std::string::npos) << log;
  EXPECT_EQ(log.substr(before, 20), log.substr(last, 20)) << log;
  EXPECT_EQ(log.substr(last + 18, 1), "3") << log;
}

TEST(EngineControl, ExitFromAnalysisGivesBackTheEnginesSide) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {"xboard", "analyze"});
  ASSERT_TRUE(k.readUntil("\n 2 ", Timeout)) << k.output();
  size_t from = k.output().size();
  k.send("new");  // analysis of White's first move again
  ASSERT_TRUE(k.readUntil("\n 2 ", Timeout, from)) << k.output();
  sendAll(k, {"exit", "time 100", "otim 100", "e2e4"});
  ASSERT_TRUE(k.readUntil("move ", Timeout)) << "the engine plays Black again\n" << k.output();
  quit(k);
}

TEST(EngineControl, EditModeIsLeftOnlyForAPossiblePosition) {
  KelvoProcess k(Ini, nullptr);
  // Two White kings: the second is refused. No Black king: the position is refused.
  sendAll(k, {"xboard", "new", "force", "edit", "#", "Ke1", "Kd1", "Qd2", ".", "time 100", "otim 100", "go"});
  ASSERT_TRUE(k.readUntil("tellusererror Illegal position\n", Timeout)) << k.output();
  ASSERT_TRUE(sync(k));
  sleepMs(300);
  EXPECT_NE(k.output().find("Error (Illegal piece placement)\n"), std::string::npos) << k.output();
  EXPECT_EQ(k.output().find("move "), std::string::npos) << "no search of it\n" << k.output();
  // "go" inside edit mode waits for the position to be finished.
  sendAll(k, {"new", "force", "edit", "#", "Ke1", "Qd1", "go"});
  ASSERT_TRUE(sync(k));
  sleepMs(300);
  EXPECT_EQ(k.output().find("move "), std::string::npos) << k.output();
  sendAll(k, {"c", "Ke8", "."});
  ASSERT_TRUE(k.readUntil("move ", Timeout)) << k.output();
  quit(k);
}

TEST(EngineControl, SmallerStateFaults) {
  {
    // "?" when idle leaves force mode on.
    KelvoProcess k(Ini, nullptr);
    sendAll(k, {"xboard", "new", "force", "?", "e2e4"});
    ASSERT_TRUE(sync(k));
    sleepMs(300);
    EXPECT_EQ(k.output().find("move "), std::string::npos) << k.output();
    quit(k);
  }
  {
    // Removing moves that were never made keeps the move number at 1.
    KelvoProcess k(Ini, nullptr);
    // Console mode: its move line shows the move number.
    sendAll(k, {"new", "remove", "remove", "remove", "time 100", "otim 100", "e2e4"});
    ASSERT_TRUE(k.readUntil(". ... ", Timeout)) << k.output();
    EXPECT_NE(k.output().find("\n1. ... "), std::string::npos) << k.output();
    EXPECT_EQ(k.output().find("-2. ... "), std::string::npos) << k.output();
    quit(k);
  }
  {
    // "d" during a search shows the game position, not a node of the search.
    KelvoProcess k("", nullptr);  // console mode: "d" is a console command
    sendAll(k, {"force", std::string("setboard ") + Middlegame, "time 3000", "otim 3000", "go"});
    sleepMs(300);
    const size_t from = k.output().size();
    k.send("d");
    ASSERT_TRUE(k.readUntil("Board Audit Result", Timeout, from)) << k.output();
    const std::string diagram = k.output().substr(from);
    EXPECT_NE(diagram.find("8 r . b q . r k .\n7 p p . . b p p p\n6 . . n . p n . .\n5 . . . p . . . .\n"
                           "4 . . P P . . . .\n3 . . N . P N . .\n2 P P . B . P P P\n1 R . . Q K B . R\n"),
              std::string::npos)
        << diagram;
    k.send("?");
    ASSERT_TRUE(k.readUntil("8. ... ", Timeout)) << k.output();
    quit(k);
  }
}

TEST(EngineControl, ClockInputAtItsLimitsStillGetsAMove) {
  const std::vector<std::vector<std::string>> sessions = {
      {"level 0 5 99999999", "time 30000", "otim 30000"},
      {"level 40 5 22605089", "time 100000", "otim 100000"},
      {"level 1 0 0", "setboard k7/8/1K6/8/8/8/8/6R1 w - - 0 2000000000", "time 2147483647", "otim 0"},
      {"level 40 2147483647 2147483647", "time 2147483647", "otim 2147483647"},
  };
  for (const auto& session : sessions) {
    KelvoProcess k(Ini, nullptr);
    sendAll(k, {"xboard", "new", "force"});
    sendAll(k, session);
    k.send("go");
    // Once the search runs (a "?" before it is ignored), the huge clocks would think for a long time.
    ASSERT_TRUE(k.readUntil("\n 1 ", Timeout)) << session[0] << "\n" << k.output();
    k.send("?");
    ASSERT_TRUE(k.readUntil("move ", Timeout)) << session[0] << "\n" << k.output();
    quit(k);
  }
}

// The allocations of the engine's moves, as the debug log gives them.
std::vector<int> allocations(const std::string& log) {
  std::vector<int> found;
  const std::string key = "Allocated time: ";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    found.push_back(std::stoi(log.substr(at + key.size())));
  return found;
}

// The allocations of the engine's replies to e2e4 and d2d4 in the console
// under the level.
std::vector<int> consoleAllocations(const std::string& level) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {level, "e2e4"});
  EXPECT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  const size_t from = k.output().size();
  k.send("d2d4");
  EXPECT_TRUE(k.readUntil("Score: ", Timeout, from)) << k.output();
  return allocations(quit(k));
}

TEST(EngineControl, ConsoleKeepsTheClocks) {
  {
    // One minute for the game: 6000 / 60 x 1.1 at the first move; the next
    // divides what the clock kept by 59, so it gets no more.
    const std::vector<int> a = consoleAllocations("level 0 1 0");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_GE(a[0], 100);
    EXPECT_LE(a[0], 115);
    EXPECT_LE(a[1], a[0]);
    EXPECT_GT(a[1], 60);
  }
  {
    // One move in two seconds: every move is a control move, which gets half
    // the clock; the next period starts afresh.
    const std::vector<int> a = consoleAllocations("level 1 0:02 0");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], 100);
    EXPECT_GE(a[1], 140) << "the base came back after the control";
  }
  {
    // After "xboard" the console's clocks count until the interface sends its
    // own (a client that sends none still gets five minutes a side), then only
    // the interface's.
    KelvoProcess k(Ini, nullptr);
    sendAll(k, {"xboard", "new", "e2e4"});
    sleepMs(200);
    k.send("?");
    ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
    const size_t from = k.output().size();
    sendAll(k, {"time 500", "otim 500", "d2d4"});
    ASSERT_TRUE(k.readUntil("Score: ", Timeout, from)) << k.output();
    const std::vector<int> a = allocations(quit(k));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_GE(a[0], 500) << "30000 / 60 x 1.1";
    EXPECT_LE(a[0], 550);
    EXPECT_EQ(a[1], 9) << "500 / 59 x 1.1";
  }
}

}  // namespace
