// The xboard protocol as interfaces read it, through the real executable: the
// texts that change after "xboard", ping, fixed time and depth, and thinking
// lines that must not outlive their position.
#include <gtest/gtest.h>

#include <sstream>
#include <chrono>
#include <string>
#include <vector>

#include "kelvo_process.h"

namespace {

const std::string Ini = "[Main]\nDebugFile=kelvo.log\n";
constexpr int Timeout = 20000;
const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";

void sendAll(KelvoProcess& k, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) k.send(line);
}

void quit(KelvoProcess& k) {
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0) << k.output();
}

// One script, run in protocol mode (after "xboard") and in console mode: each
// mode must show its own text and not the other's.
struct ModeCase {
  std::vector<std::string> lines;
  std::string protocolText;
  std::string consoleText;
};

const ModeCase ModeCases[] = {
    // The engine's move; a promotion carries its letter.
    {{"new", "time 300", "otim 300", "e2e4"}, "\nmove ", "1. ... "},
    {{"new", "force", "setboard 8/8/8/8/8/k7/4p3/K7 b - - 0 1", "time 300", "go"}, "\nmove e2e1q\n",
     "1. ... e2e1q\n"},
    // A rejected move: the protocol's form names the move as sent.
    {{"new", "force", "e2e5"}, "\nIllegal move: e2e5\n", "Illegal Move: Could not find it in our generated move list\n"},
    {{"new", "force", "setboard 4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "E2D3"}, "\nIllegal move: e2d3\n",
     "Illegal Move: Could not make it\n"},
    {{"bogus 1"}, "\nError (unknown command): bogus 1\n", "Error  (unknown command) : bogus 1\n"},
    // Mate scores: 100000 + moves to mate for the engine, -(100000 + N) against it;
    // the console keeps hundredths of a pawn (mate at ply p: (101 - p) x 1024 units).
    {{"new", "force", "post", "setboard k7/8/2K5/8/8/8/8/7R w - - 0 1", "time 3000", "go"}, " 100002 ", " 9800 "},
    {{"new", "force", "post", "setboard 1r6/8/8/8/8/8/P4k2/7K w - - 0 1", "time 3000", "go"}, " -100001 ",
     " -9900 "},
};

TEST(XboardProtocol, ProtocolModeTextsAndConsoleTexts) {
  for (const ModeCase& c : ModeCases) {
    for (const bool protocol : {true, false}) {
      KelvoProcess k(Ini, nullptr);
      if (protocol) k.send("xboard");
      sendAll(k, c.lines);
      const std::string& expected = protocol ? c.protocolText : c.consoleText;
      const std::string& other = protocol ? c.consoleText : c.protocolText;
      EXPECT_TRUE(k.readUntil(expected, Timeout)) << c.lines.back() << (protocol ? " (protocol)\n" : " (console)\n")
                                                  << k.output();
      // Once a decision's statistics are out, its texts are all written.
      if (c.lines.back() == "go" || c.lines.back() == "e2e4") {
        EXPECT_TRUE(k.readUntil("Score: ", Timeout));
      }
      EXPECT_EQ(k.output().find(other), std::string::npos) << c.lines.back() << "\n" << k.output();
      quit(k);
    }
  }
}

TEST(XboardProtocol, FirstAnswerAfterXboardStartsOnAFreshLine) {
  // gnome-chess sends "xboard" without "protover 2"; its next command may be unknown.
  KelvoProcess k("");
  ASSERT_TRUE(k.readUntil("Kelvo >  ", Timeout)) << k.output();
  sendAll(k, {"xboard", "sd1"});
  ASSERT_TRUE(k.readUntil("Error (unknown command): sd1\n", Timeout)) << k.output();
  EXPECT_NE(k.output().find("\nError (unknown command): sd1\n"), std::string::npos) << k.output();
  quit(k);
}

TEST(XboardProtocol, PingIsAnsweredAfterTheCommandsBeforeIt) {
  KelvoProcess k(Ini);
  sendAll(k, {"xboard", "new", "force", "setboard no position", "ping 3", "e2e5", "ping -4"});
  ASSERT_TRUE(k.readUntil("pong -4\n", Timeout)) << k.output();
  const std::string& out = k.output();
  const size_t refused = out.find("tellusererror Illegal position\n");
  const size_t first = out.find("\npong 3\n");
  const size_t illegal = out.find("\nIllegal move: e2e5\n");
  ASSERT_NE(refused, std::string::npos) << out;
  EXPECT_LT(refused, first) << out;
  EXPECT_LT(first, illegal) << out;
  EXPECT_LT(illegal, out.find("\npong -4\n")) << out;
  quit(k);
}

TEST(XboardProtocol, PingDuringASearchLeavesItRunning) {
  KelvoProcess k(Ini);
  sendAll(k, {"xboard", "new", "force", "post", std::string("setboard ") + Middlegame, "level 0 10 0", "time 60000",
              "otim 60000", "go"});
  ASSERT_TRUE(k.readUntil("\n 4 ", Timeout)) << k.output();
  const size_t from = k.output().size();
  k.send("ping 9");
  ASSERT_TRUE(k.readUntil("pong 9\n", Timeout, from)) << k.output();
  EXPECT_EQ(k.output().find("move ", from), std::string::npos) << k.output();
  k.send("?");  // an aborted search would play nothing
  ASSERT_TRUE(k.readUntil("move ", Timeout, from)) << k.output();
  quit(k);
  const std::string log = k.debugLog();
  EXPECT_EQ(log.find("Heartbeat: ABORT"), std::string::npos) << log;
}

// "st": the whole time per move whatever the level, unless the clock is shorter;
// "new" drops it as it drops the level.
TEST(XboardProtocol, FixedTimePerMoveSetsTheBudget) {
  const struct {
    std::vector<std::string> lines;
    const char* allocated;
  } cases[] = {
      // A centisecond of the time per move is left for the move line to reach the interface.
      {{"st 1", "time 60000"}, "Allocated time: 99 - Time per move: 100 - Clock: 60000"},
      {{"level 40 5 0", "st 0.5", "time 30000", "otim 30000"}, "Allocated time: 49 - Time per move: 50 - Clock: 30000"},
      {{"st 1", "time 100"}, "Allocated time: 99 - Time per move: 100 - Clock: 100"},
      {{"st 5", "time 100"}, "Allocated time: 50 - Time per move: 500 - Clock: 100"},
      {{"st 1", "new", "force", "time 6000", "otim 6000"}, " - Calc MPS: 60 - MPS/BASE/INC: 0/0/0"},
  };
  for (const auto& c : cases) {
    KelvoProcess k(Ini, nullptr);  // no book: the first move is searched
    sendAll(k, {"xboard", "new", "force"});
    sendAll(k, c.lines);
    k.send("go");
    ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << c.allocated << "\n" << k.output();
    quit(k);
    EXPECT_NE(k.debugLog().find(c.allocated), std::string::npos) << c.allocated << "\n" << k.debugLog();
  }
}

// A search stopped by its clock plays the line it shows last, under the depth
// of the iteration that found it: here the interrupted eighth iteration's line
// (score -13), not the seventh's (15) under a depth 9 that searched nothing.
TEST(XboardProtocol, TimedOutSearchPlaysItsLastLineAtItsOwnDepth) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {"xboard", "protover 2", "new", "st 1", "post", "easy", "force",
              "setboard r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "go"});
  ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  const std::string out = k.output();
  const size_t moveAt = out.find("\nmove ");
  ASSERT_NE(moveAt, std::string::npos) << out;
  const std::string played = out.substr(moveAt + 6, out.find('\n', moveAt + 1) - moveAt - 6);
  struct Line {
    int depth;
    int score;
    long long nodes;
    std::string head;
  };
  std::vector<Line> lines;
  std::istringstream in(out.substr(0, moveAt + 1));
  for (std::string text; std::getline(in, text);) {
    Line l{};
    std::istringstream fields(text);
    int centiseconds;
    if (fields >> l.depth >> l.score >> centiseconds >> l.nodes >> l.head) lines.push_back(l);
  }
  ASSERT_GE(lines.size(), 2u) << out;
  const Line& last = lines.back();
  const Line& before = lines[lines.size() - 2];
  EXPECT_EQ(last.head, played) << out;
  EXPECT_FALSE(last.depth > before.depth && last.nodes == before.nodes) << "a deeper line with no new nodes\n" << out;
  const std::string score = out.substr(out.find("Score: ", moveAt) + 7);
  EXPECT_EQ(std::stod(score), last.score / 100.0) << out;
  quit(k);
}

// pychess stops an analysis with "exit" and an empty board, and shows every
// tellusererror as a dialog unless it names that board. The empty board is still
// refused, and the next position is analysed at once.
TEST(XboardProtocol, EmptyBoardAfterExitIsRefusedInTheWordsPychessIgnores) {
  KelvoProcess k(Ini, nullptr);
  sendAll(k, {"xboard", "protover 2", "new", "force", std::string("setboard ") + Middlegame, "post", "analyze"});
  ASSERT_TRUE(k.readUntil("\n 3 ", Timeout)) << k.output();
  size_t from = k.output().size();
  sendAll(k, {"exit", "setboard 8/8/8/8/8/8/8/8 w - - 0 1", "ping 1"});
  ASSERT_TRUE(k.readUntil("pong 1\n", Timeout, from)) << k.output();
  EXPECT_NE(k.output().find("\ntellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n", from - 1),
            std::string::npos)
      << k.output().substr(from);
  from = k.output().size();
  sendAll(k, {"setboard 7k/8/6K1/8/8/8/8/R7 w - - 0 1", "analyze"});
  ASSERT_TRUE(k.readUntil(" a1a8", Timeout, from)) << k.output().substr(from);  // mate in one
  k.send("exit");
  quit(k);
}

// The timing run at start-up takes the engine's first 0.3 s; a "go" sent
// meanwhile still moves within its time per move, counted from the "go". A
// later "new" runs no timing, so its book move comes at once.
TEST(XboardProtocol, FixedTimeRightAfterNewCountsFromTheGo) {
  KelvoProcess k(Ini, "e2e4e7e5\n");
  auto millisecondsToMove = [&k](const std::vector<std::string>& lines) {
    const size_t from = k.output().size();
    sendAll(k, lines);
    const auto sent = std::chrono::steady_clock::now();
    k.send("go");
    EXPECT_TRUE(k.readUntil("move ", Timeout, from)) << k.output();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
  };
  EXPECT_LT(millisecondsToMove({"xboard", "new", "force", std::string("setboard ") + Middlegame, "st 1"}), 1100)
      << "1.3 s without counting the timing run, 1.6 s with a second one at new";
  EXPECT_LT(millisecondsToMove({"new"}), 200) << "the book move waited 0.3 s for a timing run";
  quit(k);
  EXPECT_NE(k.debugLog().find(" passed since the last command"), std::string::npos) << k.debugLog();
}

TEST(XboardProtocol, DepthLimitEndsTheSearchAtItsDepth) {
  KelvoProcess k(Ini);
  sendAll(k, {"xboard", "new", "force", "post", std::string("setboard ") + Middlegame, "sd 3", "time 60000",
              "otim 60000", "go"});
  ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  const std::string& out = k.output();
  EXPECT_NE(out.find("\n 3 "), std::string::npos) << out;
  EXPECT_EQ(out.find("\n 4 "), std::string::npos) << out;
  quit(k);
  EXPECT_EQ(k.debugLog().find("RUN OUT of TIME"), std::string::npos) << "ended by its depth, not its clock";
}

// An analysis interrupted by a move prints nothing more of the old position:
// in the log, no thinking line lies between the abort and the next search.
TEST(XboardProtocol, NoThinkingLineOfTheOldPositionAfterAMove) {
  KelvoProcess k(Ini);
  sendAll(k, {"xboard", "new", std::string("setboard ") + Middlegame, "analyze"});
  ASSERT_TRUE(k.readUntil("\n 4 ", Timeout)) << k.output();
  for (const char* move : {"a2a3", "a7a6", "h2h3"}) {
    const size_t from = k.output().size() - 1;  // the next line starts after this line end
    k.send(move);
    ASSERT_TRUE(k.readUntil("\n 4 ", Timeout, from)) << move << "\n" << k.output();
  }
  k.send("exit");
  quit(k);
  const std::string log = k.debugLog();
  int aborts = 0;
  for (size_t at = log.find("Heartbeat: ABORT"); at != std::string::npos; at = log.find("Heartbeat: ABORT", at + 1)) {
    const size_t next = log.find("Think: GameStage: ", at);
    const std::string between = log.substr(at, next == std::string::npos ? std::string::npos : next - at);
    EXPECT_EQ(between.find("Think: <"), std::string::npos) << between;
    ++aborts;
  }
  EXPECT_GE(aborts, 3) << log;
}

}  // namespace
