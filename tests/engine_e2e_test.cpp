// The engine loop through the real executable: playing, stopping, aborting,
// analysing and pondering.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "kelvo_process.h"
#include "support.h"

namespace {

const std::string Ini = "[Main]\nDebugFile=kelvo.log\n";
constexpr int Timeout = 20000;
const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";

using testsupport::count;

// "bk" is answered by the engine loop between searches: once its text is out, every
// command sent before it has been handled.
const char* const BookQueryText = "\tthis is not training program\n";

bool syncWithEngine(KelvoProcess& k) {
  const size_t from = k.output().size();
  k.send("bk");
  return k.readUntil(BookQueryText, Timeout, from);
}

void sendAll(KelvoProcess& k, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) k.send(line);
}

// Protocol mode, the middlegame set up with White (the engine) thinking on a
// clock that allows about ten seconds; returns once the search has reached depth 4.
void startLongThink(KelvoProcess& k) {
  sendAll(k, {"xboard", "new", "force", "post", std::string("setboard ") + Middlegame, "level 0 10 0",
              "time 60000", "otim 60000", "go"});
  ASSERT_TRUE(k.readUntil("\n 4 ", Timeout)) << k.output();
}

void quit(KelvoProcess& k) {
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0) << k.output();
}

TEST(EngineEndToEnd, NewGameAnswersTheUsersMoves) {
  KelvoProcess k(Ini);
  sendAll(k, {"xboard", "new", "time 300", "otim 300", "e2e5", "e2e4"});
  ASSERT_TRUE(k.readUntil("\nmove ", Timeout)) << k.output();
  EXPECT_NE(k.output().find("\nIllegal move: e2e5\n"), std::string::npos) << k.output();
  ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  quit(k);
  const std::string log = k.debugLog();
  // The mask of the timing run at start, and again for "new", of the form 2^k - 1.
  EXPECT_EQ(count(log, "    Engine: Heartbeat is "), 2u) << log;
  for (size_t at = log.find("Heartbeat is "); at != std::string::npos; at = log.find("Heartbeat is ", at + 1)) {
    const int mask = std::stoi(log.substr(at + 13));
    EXPECT_EQ(mask & (mask + 1), 0) << mask;
    EXPECT_GE(mask, 31);
  }
  EXPECT_NE(log.find("Engine: Allocated time: "), std::string::npos) << log;
}

TEST(EngineEndToEnd, GoPlaysTheSideToMove) {
  const struct {
    const char* script;
    std::string moveLine;
  } cases[] = {
      // After the Dark move the move number is 2 (the console's move line shows it);
      // "go" makes the engine White.
      {"new\nforce\ne2e4\ne7e5\ntime 300\ngo\n", "2. ... "},
      // "white" leaves the engine Black, "go" gives it the side to move.
      {"xboard\nnew\nwhite\ntime 300\ngo\n", "\nmove "},
  };
  for (const auto& c : cases) {
    KelvoProcess k(Ini);
    k.sendRaw(c.script);
    ASSERT_TRUE(k.readUntil(c.moveLine, Timeout)) << c.script << k.output();
    const std::string& out = k.output();
    const char rank = out[out.find(c.moveLine) + c.moveLine.size() + 1];
    EXPECT_TRUE(rank == '1' || rank == '2') << "a White move: " << out;
    quit(k);
  }
}

TEST(EngineEndToEnd, SetBoardPositionIsPlayedFromItsMoveNumber) {
  KelvoProcess k(Ini);
  // The console's move line shows the move number.
  sendAll(k, {"new", "force", "setboard this is no position", "setboard k7/8/1K6/8/8/8/8/7R w - - 0 37",
              "time 1000", "otim 1000", "go"});
  ASSERT_TRUE(k.readUntil("1-0 {White mates}\n", Timeout)) << k.output();
  const std::string& out = k.output();
  EXPECT_NE(out.find("tellusererror Illegal position\n"), std::string::npos) << out;
  EXPECT_NE(out.find("37. ... h1h8\n"), std::string::npos) << out;
  quit(k);
}

TEST(EngineEndToEnd, MoveNowPlaysTheBestMoveSoFar) {
  KelvoProcess k(Ini);
  startLongThink(k);
  k.send("?");
  ASSERT_TRUE(k.readUntil("\nmove ", 5000)) << k.output();
  ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  quit(k);
  EXPECT_NE(k.debugLog().find("Heartbeat: WRAP IT UP"), std::string::npos);
}

TEST(EngineEndToEnd, AbortingCommandEndsTheSearchUnplayedAndIsHandledNext) {
  const struct {
    std::string command;
    const char* reply;
  } cases[] = {
      {"force", "Command: Force set \n"},
      {"setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "Command: Board set up \n"},
  };
  for (const auto& c : cases) {
    KelvoProcess k(Ini);
    startLongThink(k);
    k.send(c.command);
    ASSERT_TRUE(syncWithEngine(k)) << c.command << "\n" << k.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    quit(k);
    EXPECT_EQ(k.output().find("\nmove "), std::string::npos) << c.command << k.output();
    const std::string log = k.debugLog();
    const size_t abort = log.find("Heartbeat: ABORT");
    ASSERT_NE(abort, std::string::npos) << log;
    EXPECT_NE(log.find(c.reply, abort), std::string::npos) << log;
    EXPECT_EQ(count(log, "Think: GameStage: "), 1u) << c.command << ": no new search\n" << log;
  }
}

TEST(EngineEndToEnd, AnalysisRunsUntilExitAndOncePerPosition) {
  KelvoProcess k(Ini);
  sendAll(k, {"xboard", "new", std::string("setboard ") + Middlegame, "analyze"});
  ASSERT_TRUE(k.readUntil("\n 3 ", Timeout)) << k.output();
  sendAll(k, {"exit", "analyze"});
  ASSERT_TRUE(syncWithEngine(k)) << k.output();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const size_t from = k.output().size();
  k.send("a2a3");  // a new position
  ASSERT_TRUE(k.readUntil("\n 3 ", Timeout, from)) << k.output();
  k.send("exit");
  quit(k);
  // The first analysis, none after "exit" and "analyze" on the same position, one after the move.
  const std::string log = k.debugLog();
  EXPECT_EQ(count(log, "Think: GameStage: "), 2u) << log;
  const size_t again = log.find("Command: Analysis mode entered", log.find("Command: Analysis mode exited"));
  ASSERT_NE(again, std::string::npos) << log;
  EXPECT_GT(log.find("Think: GameStage: ", log.find("Think: GameStage: ") + 1), log.find("Main-in: a2a3"))
      << "second analysis only after the move\n" << log;
  EXPECT_EQ(k.output().find("\nmove "), std::string::npos) << "analysis plays no move\n" << k.output();
}

// The engine plays Black and ponders after its first move; returns the expected reply.
std::string startPondering(KelvoProcess& k) {
  // Thirty seconds leave the first move a budget that reaches a reply to ponder on
  // also on four threads under ThreadSanitizer.
  sendAll(k, {"xboard", "new", "hard", "time 3000", "otim 3000", "e2e4"});
  if (!k.readUntil("Score: ", Timeout)) return "";
  const size_t from = k.output().size();
  k.send("hint");
  if (!k.readUntil("Hint: ", Timeout, from) || !k.readUntil("\n", Timeout, k.output().find("Hint: ", from)))
    return "";
  const size_t at = k.output().find("Hint: ", from) + 6;
  const std::string expected = k.output().substr(at, k.output().find('\n', at) - at);
  // While pondering every thinking line starts its moves with the expected reply.
  if (!k.readUntil(" " + expected + " ", Timeout, at + expected.size())) return "";
  return expected;
}

TEST(EngineEndToEnd, PonderHitPlaysTheSearchedMove) {
  KelvoProcess k(Ini, nullptr);  // no book: pondering starts at once
  const std::string expected = startPondering(k);
  ASSERT_FALSE(expected.empty()) << k.output() << k.debugLog();
  const size_t from = k.output().size();
  sendAll(k, {"time 1000", "otim 1000", expected});
  ASSERT_TRUE(k.readUntil("move ", Timeout, from)) << k.output();
  quit(k);
  const std::string log = k.debugLog();
  const size_t hit = log.find("YES!!! GOOD PONDERING CHOICE!");
  ASSERT_NE(hit, std::string::npos) << log;
  EXPECT_GT(log.find("ABORT PONDERING"), hit) << log;  // only the last ponder search, ended by quit
  EXPECT_EQ(log.substr(hit, log.find("Engine: move ", hit) - hit).find("Think: GameStage: "), std::string::npos)
      << "the ponder search became the move's search\n" << log;
}

TEST(EngineEndToEnd, ExpectedReplyOfAnotherPositionStartsNoPondering) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {"xboard", "new", "force", std::string("setboard ") + Middlegame, "time 100", "otim 100", "go"});
  ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  // Black to move with a lone king on e5: the last search's reply was no move of this.
  sendAll(k, {"setboard 8/8/8/4k3/8/8/8/K7 b - - 0 1", "hard"});
  ASSERT_TRUE(syncWithEngine(k)) << k.output();
  quit(k);
  const std::string log = k.debugLog();
  EXPECT_NE(log.find("Command: Ponder from now on"), std::string::npos) << log;
  EXPECT_EQ(log.find("START PONDERING"), std::string::npos) << log;
}

TEST(EngineEndToEnd, CommandAfterAPonderHitKeepsTheOpponentsMove) {
  KelvoProcess k(Ini, nullptr);
  const std::string expected = startPondering(k);
  ASSERT_FALSE(expected.empty()) << k.output() << k.debugLog();
  // A long budget after the hit, so that "force" ends the search before it moves.
  const size_t afterFirst = k.output().size();
  sendAll(k, {"time 60000", "otim 60000", expected, "force"});
  ASSERT_TRUE(syncWithEngine(k)) << k.output();
  EXPECT_EQ(k.output().find("move ", afterFirst), std::string::npos) << k.output();
  sendAll(k, {"time 1000", "otim 1000", "go"});  // Black to move: the hit's move stands
  ASSERT_TRUE(k.readUntil("move ", Timeout, afterFirst)) << k.output();
  // Replay the game's first moves on a plain diagram: the reply moves a Black piece.
  const std::string& out = k.output();
  std::string diagram = "rnbqkbnrpppppppp................................PPPPPPPPRNBQKBNR";
  auto at = [](const std::string& move, int i) { return ('8' - move[i + 1]) * 8 + (move[i] - 'a'); };
  auto play = [&](const std::string& move) {
    diagram[at(move, 2)] = diagram[at(move, 0)];
    diagram[at(move, 0)] = '.';
  };
  play("e2e4");
  play(out.substr(out.find("\nmove ") + 6, 4));
  play(expected);
  const char mover = diagram[at(out.substr(out.find("move ", afterFirst) + 5, 4), 0)];
  EXPECT_TRUE(mover >= 'a' && mover <= 'z') << "a Black move: " << diagram << "\n" << out;
  quit(k);
  const std::string log = k.debugLog();
  const size_t hit = log.find("YES!!! GOOD PONDERING CHOICE!");
  ASSERT_NE(hit, std::string::npos) << log;
  EXPECT_GT(log.find("Thinker: ABORT PONDERING"), log.find("Engine: move ", hit)) << log;
}

TEST(EngineEndToEnd, PonderMissTakesTheReplyBackAndMakesTheUsersMove) {
  KelvoProcess k(Ini, nullptr);
  const std::string expected = startPondering(k);
  ASSERT_FALSE(expected.empty()) << k.output() << k.debugLog();
  const std::string other = expected == "a2a3" ? "h2h3" : "a2a3";
  const size_t from = k.output().size();
  k.send(other);
  ASSERT_TRUE(k.readUntil("move ", Timeout, from)) << k.output();
  quit(k);
  const std::string log = k.debugLog();
  const size_t miss = log.find("Oops - ponder move WRONG!");
  const size_t abort = log.find("Thinker: ABORT PONDERING");
  const size_t made = log.find("Command: Engine: valid move from:" + std::to_string(other == "a2a3" ? 48 : 55));
  ASSERT_NE(miss, std::string::npos) << log;
  ASSERT_NE(abort, std::string::npos) << log;
  ASSERT_NE(made, std::string::npos) << log;
  EXPECT_LT(miss, abort);
  EXPECT_LT(abort, made);
}

}  // namespace
