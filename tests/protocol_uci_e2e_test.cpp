// UCI mode through the real executable, the UCI score words, and the bench
// and perft command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/settings.h"
#include "board/board.h"
#include "engine/strength.h"
#include "game_board.h"
#include "kelvo_process.h"
#include "frontend/uci_reader.h"
#include "protocol/uci.h"
#include "search/benchsearch.h"
#include "search/search.h"
#include "support.h"

namespace {

const std::string Ini = "[Main]\nDebugFile=kelvo.log\n";
constexpr int Timeout = 20000;
const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using testsupport::wordsOf;

// Everything from the first "id name" on, line by line.
std::vector<std::string> uciLines(const std::string& output) {
  const size_t at = output.find("id name");
  return at == std::string::npos ? std::vector<std::string>{} : linesOf(output.substr(at));
}

bool isUciLine(const std::string& line) {
  for (const char* word : {"id ", "option ", "uciok", "readyok", "info ", "bestmove "})
    if (line.rfind(word, 0) == 0) return true;
  return false;
}

// The last line starting with prefix ("" when none).
std::string lastLine(const std::string& output, const std::string& prefix) {
  std::string found;
  for (const std::string& line : linesOf(output))
    if (line.rfind(prefix, 0) == 0) found = line;
  return found;
}

size_t countLines(const std::string& text, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& line : linesOf(text)) n += line.rfind(prefix, 0) == 0;
  return n;
}

// The deepest "info depth" line of the text (0 when none).
int deepestInfo(const std::string& text) {
  int deepest = 0;
  for (const std::string& line : linesOf(text))
    if (line.rfind("info depth ", 0) == 0) deepest = std::max(deepest, std::stoi(wordsOf(line)[2]));
  return deepest;
}

// The value after a key in an info line ("" when missing).
std::string field(const std::string& line, const std::string& key) {
  const std::vector<std::string> w = wordsOf(line);
  for (size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == key) return key == "score" && i + 2 < w.size() ? w[i + 1] + " " + w[i + 2] : w[i + 1];
  return "";
}

std::vector<std::string> pvOf(const std::string& line) {
  const std::vector<std::string> w = wordsOf(line);
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i] == "pv") return std::vector<std::string>(w.begin() + static_cast<long>(i) + 1, w.end());
  return {};
}

// Is text a legal move in the position (a FEN, or "" for the start) after the moves?
bool legalIn(const std::string& fen, const std::vector<std::string>& moves, const std::string& text) {
  resetBoard(board);
  if (!fen.empty() && !loadFen(board, fen)) return false;
  for (const std::string& m : moves) {
    Move move;
    UndoRecord undo;
    if (!findMove(board, m, move) || !makeMove(board, move, undo)) return false;
  }
  UndoRecord undo;
  return testsupport::makeMoveText(board, text, undo);
}

class UciSession {
 public:
  explicit UciSession(const char* book = "", const std::string& ini = Ini) : k(ini, book) {
    k.send("uci");
    handshook = k.readUntil("uciok\n", Timeout);
  }

  void send(const std::string& line) { k.send(line); }
  // Sends isready and waits for its readyok: every command before it has been taken.
  bool sync() {
    const size_t from = k.output().size();
    k.send("isready");
    return k.readUntil("readyok\n", Timeout, from);
  }
  // The bestmove line answering the commands sent from here on.
  std::string bestMoveAfter(std::initializer_list<std::string> lines) {
    const size_t from = k.output().size();
    for (const std::string& line : lines) k.send(line);
    if (!k.readUntil("bestmove ", Timeout, from) || !k.readUntil("\n", Timeout, k.output().find("bestmove ", from)))
      return "";
    return lastLine(k.output().substr(from), "bestmove ");
  }
  std::string since(size_t from) const { return k.output().substr(from); }
  // Waits until the output from `from` on holds n lines starting with prefix.
  bool waitForLines(const std::string& prefix, size_t n, size_t from, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (countLines(since(from), prefix) < n) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      k.readUntil("\n", 20, k.output().size());
    }
    return true;
  }
  // Waits until the debug log holds text n times.
  bool waitForLog(const std::string& text, size_t n, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const std::string log = k.debugLog();
      size_t count = 0;
      for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
      if (count >= n) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      k.readUntil("\n", 20, k.output().size());
    }
  }
  int quit() {
    k.send("quit");
    return k.waitExit(Timeout);
  }

  KelvoProcess k;
  bool handshook = false;
};

TEST(UciMode, HandshakeOptionsAndOnlyUciLines) {
  UciSession s;
  ASSERT_TRUE(s.handshook) << s.k.output();
  EXPECT_TRUE(s.sync());
  EXPECT_EQ(s.quit(), 0);
  const std::string out = s.k.output();
  for (const char* expected :
       {"\nid name Kelvo 1.22\n", "\nid author the Kelvo developers\n", "\noption name Ponder type check default false\n",
        "\noption name OwnBook type check default true\n", "\noption name Book type string default ",
        "\noption name MaterialFactorS type spin default 10 min 0 max 31\n",
        "\noption name CastlesFactorS type spin default 10 min 0 max 31\n",
        "\noption name AspirationWindow type spin default 1024 min ",
        "\noption name QSkipMargin type spin default 512 min 1 max 131072\n", "\nuciok\nreadyok\n"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  for (const std::string& line : uciLines(out)) EXPECT_TRUE(isUciLine(line)) << line;
  EXPECT_EQ(out.find("Bye-bye"), std::string::npos) << out;
  EXPECT_EQ(out.find("Thanks for playing"), std::string::npos) << out;

  // After "xboard", "uci" is an unknown command like any other.
  KelvoProcess::Result xb = KelvoProcess::runScript("xboard\nuci\nquit\n", Ini, Timeout);
  EXPECT_EQ(xb.exitCode, 0);
  EXPECT_NE(xb.out.find("Error (unknown command): uci\n"), std::string::npos) << xb.out;
  EXPECT_EQ(xb.out.find("uciok"), std::string::npos) << xb.out;
}

// The reader's own texts wait for the handshake: an unknown command and an
// over-long line sent with "uci" are answered after "uciok".
TEST(UciMode, NothingButTheHandshakeComesBeforeUciok) {
  KelvoProcess k(Ini);
  // (Lines shorter than a pipe's buffer: the test reads the output only afterwards.)
  k.sendRaw("uci\n" + std::string(1000, 'x') + "\n" + std::string(UciMaxLineChars + 1, 'y') + "\nisready\n");
  ASSERT_TRUE(k.readUntil("readyok\n", Timeout)) << k.output().substr(0, 2000);
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
  const std::string out = k.output();
  const size_t handshake = out.find("id name");
  const size_t uciok = out.find("uciok\n");
  ASSERT_NE(uciok, std::string::npos);
  EXPECT_EQ(out.find("info"), out.find("info", uciok)) << out.substr(0, 2000);
  EXPECT_NE(out.find("info string unknown command: xxx", uciok), std::string::npos);
  EXPECT_NE(out.find("info string refused a line longer", uciok), std::string::npos);
  EXPECT_EQ(out.find("readyok"), out.size() - std::string("readyok\n").size());
  // Before the handshake only the start-up lines of the console.
  for (const std::string& line : linesOf(out.substr(0, handshake)))
    EXPECT_TRUE(line.empty() || line == "Engine started" || line.rfind("Kelvo", 0) == 0) << line;
}

TEST(UciMode, ClockGoPlaysALegalMoveWithinTheClock) {
  UciSession s;
  s.send("setoption name OwnBook value false");
  const std::string best = s.bestMoveAfter({"position startpos moves e2e4 e7e5", "go wtime 1000 btime 1000 winc 10 binc 10"});
  ASSERT_FALSE(best.empty()) << s.k.output();
  EXPECT_TRUE(legalIn("", {"e2e4", "e7e5"}, wordsOf(best)[1])) << best;
  EXPECT_EQ(s.quit(), 0);
  // One second on the clock: the allocation stays well inside it.
  const std::string log = s.k.debugLog();
  const size_t at = log.find("Allocated time: ");
  ASSERT_NE(at, std::string::npos) << log;
  const int allocated = std::stoi(log.substr(at + 16));
  EXPECT_GT(allocated, 0);
  EXPECT_LT(allocated, 50);
  // The 10 ms increment counts as the level's: rounded, not truncated to nothing.
  EXPECT_NE(log.find("MPS/BASE/INC: 0/0/1"), std::string::npos) << log;
}

TEST(UciMode, GoDepthEndsAtThatDepthWithItsLine) {
  for (int depth : {1, 4}) {
    UciSession s;
    const size_t from = s.k.output().size();
    const std::string best =
        s.bestMoveAfter({std::string("position fen ") + Middlegame, "go depth " + std::to_string(depth)});
    ASSERT_FALSE(best.empty()) << s.k.output();
    const std::string out = s.since(from);
    const std::string last = lastLine(out, "info depth");
    EXPECT_EQ(field(last, "depth"), std::to_string(depth)) << out;
    EXPECT_EQ(lastLine(out, "info depth " + std::to_string(depth + 1)), "") << out;
    const std::vector<std::string> pv = pvOf(last);
    ASSERT_FALSE(pv.empty()) << last;
    const std::vector<std::string> w = wordsOf(best);
    EXPECT_EQ(w[1], pv[0]) << out;
    if (pv.size() > 1) {
      ASSERT_EQ(w.size(), 4u) << best;
      EXPECT_EQ(w[2], "ponder");
      EXPECT_EQ(w[3], pv[1]);
    }
    EXPECT_TRUE(legalIn(Middlegame, {}, w[1]));
    EXPECT_EQ(s.quit(), 0);
  }
}

// A node limit stops the seventh iteration (the sixth ends at 457,553 nodes, the
// seventh at 2,535,871): the move is the last line shown, that iteration's line
// so far (or the sixth's), and no line claims the depth 8 never asked for.
TEST(UciMode, GoDepthStoppedInItsLastIterationShowsNoDeeperLine) {
  UciSession s;
  s.send("setoption name OwnBook value false");
  const size_t from = s.k.output().size();
  const std::string best =
      s.bestMoveAfter({"position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
                       "go depth 7 nodes 1200000"});
  ASSERT_FALSE(best.empty()) << s.k.output();
  const std::string out = s.since(from);
  const std::string last = lastLine(out, "info depth");
  EXPECT_TRUE(field(last, "depth") == "7" || field(last, "depth") == "6") << out;
  EXPECT_EQ(lastLine(out, "info depth 8"), "") << out;
  const std::vector<std::string> pv = pvOf(last);
  ASSERT_FALSE(pv.empty()) << last;
  EXPECT_EQ(wordsOf(best)[1], pv[0]) << out;
  EXPECT_EQ(s.quit(), 0);
}

TEST(UciMode, InfiniteAnswersIsreadyAndWaitsForStop) {
  UciSession s;
  const size_t from = s.k.output().size();
  s.send(std::string("position fen ") + Middlegame);
  s.send("go infinite");
  ASSERT_TRUE(s.k.readUntil("info depth 3 ", Timeout, from)) << s.k.output();
  ASSERT_TRUE(s.sync()) << s.k.output();  // answered by the running search
  EXPECT_EQ(s.since(from).find("bestmove"), std::string::npos) << s.since(from);
  const std::string best = s.bestMoveAfter({"stop"});
  ASSERT_FALSE(best.empty()) << s.k.output();
  EXPECT_TRUE(legalIn(Middlegame, {}, wordsOf(best)[1])) << best;

  // An infinite search that ends by itself (here at its depth cap) keeps its move until "stop".
  const size_t again = s.k.output().size();
  s.send("go infinite depth 2");
  ASSERT_TRUE(s.k.readUntil("info depth 2 ", Timeout, again)) << s.k.output();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(s.sync());
  EXPECT_EQ(s.since(again).find("bestmove"), std::string::npos) << s.since(again);
  EXPECT_FALSE(s.bestMoveAfter({"stop"}).empty()) << s.k.output();
  // "stop" with no search running says nothing.
  const size_t idle = s.k.output().size();
  s.send("stop");
  ASSERT_TRUE(s.sync());
  EXPECT_EQ(s.since(idle), "readyok\n");
  EXPECT_EQ(s.quit(), 0);
}

TEST(UciMode, PonderEndsOnPonderhitOrStop) {
  const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6"};
  const std::string position = "position startpos moves e2e4 e7e5 g1f3 b8c6";
  for (const char* ending : {"ponderhit", "stop"}) {
    UciSession s;
    s.send("setoption name OwnBook value false");
    const size_t from = s.k.output().size();
    s.send(position);
    s.send("go ponder wtime 2000 btime 2000 winc 0 binc 0");
    ASSERT_TRUE(s.k.readUntil("info depth 3 ", Timeout, from)) << s.k.output();
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(s.since(from).find("bestmove"), std::string::npos) << ending << s.since(from);
    const std::string best = s.bestMoveAfter({ending});
    ASSERT_FALSE(best.empty()) << ending << s.k.output();
    EXPECT_TRUE(legalIn("", moves, wordsOf(best)[1])) << best;
    EXPECT_EQ(s.quit(), 0);
    EXPECT_EQ(s.k.debugLog().find("Ponder hit after") != std::string::npos, std::string(ending) == "ponderhit");
  }
}

// Lines written at once reach the engine together: a "stop" or "ponderhit"
// behind a "go" belongs to its search, and every "go" gets one bestmove.
TEST(UciMode, CommandsSentWithGoReachItsSearch) {
  const struct {
    const char* batch;
    size_t gos;
    bool atOnce;  // ended at once: the search goes no deeper than one iteration
  } cases[] = {
      {"go infinite\nstop\n", 1, true},
      {"go infinite\nisready\nstop\n", 1, true},
      {"go ponder wtime 2000 btime 2000\nstop\n", 1, true},
      // The hit makes it a search on its clocks, which ends by itself.
      {"go ponder wtime 2000 btime 2000\nponderhit\n", 1, false},
      {"go depth 3\ngo depth 2\n", 2, true},
      {"go infinite\ngo depth 2\n", 2, true},
      {"go infinite\nposition startpos moves e2e4\ngo depth 2\n", 2, true},
  };
  for (const auto& c : cases) {
    UciSession s("", "");  // no debug log: the reader then takes no lock the engine holds
    s.send("setoption name OwnBook value false");
    s.send(std::string("position fen ") + Middlegame);
    ASSERT_TRUE(s.sync());
    const size_t from = s.k.output().size();
    // Refusals longer than a pipe holds keep the engine thread in its write
    // (the test reads nothing yet) until the reader has queued the batch behind them.
    const std::string refused = "position fen " + std::string(UciMaxLineChars - 20, 'x') + "\n";
    s.k.sendRaw(refused + refused + c.batch);
    for (int waited = 0; s.k.unreadInput() != 0 && waited < 5000; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last line's post
    EXPECT_TRUE(s.waitForLines("bestmove ", c.gos, from, 5000)) << c.batch;
    ASSERT_TRUE(s.sync());
    std::string out;  // without the two refusals
    for (const std::string& line : linesOf(s.since(from)))
      if (line.rfind("info string refused position", 0) != 0) out += line + "\n";
    EXPECT_EQ(countLines(out, "bestmove "), c.gos) << c.batch << out;
    const std::string first = out.substr(0, out.find("bestmove "));
    if (c.atOnce) {
      EXPECT_LE(deepestInfo(first), 1) << c.batch << out;
    }
    const std::string best = lastLine(out.substr(0, out.find('\n', out.find("bestmove "))), "bestmove ");
    ASSERT_FALSE(best.empty()) << c.batch << out;
    EXPECT_TRUE(legalIn(Middlegame, {}, wordsOf(best)[1])) << c.batch << best;
    EXPECT_EQ(s.quit(), 0);
  }
}

// A negative own time is no time left; huge times and increments are clamped,
// not wrapped: the search then runs until "stop".
TEST(UciMode, OddClocksAreClampedNotWrapped) {
  UciSession s;
  s.send("setoption name OwnBook value false");
  s.send(std::string("position fen ") + Middlegame);
  for (const char* go : {"go wtime -100 btime 1000", "go wtime 1000 btime 1000 winc 9223372036854775807 binc -5"}) {
    const std::string best = s.bestMoveAfter({go});
    ASSERT_FALSE(best.empty()) << go << s.k.output();
    EXPECT_TRUE(legalIn(Middlegame, {}, wordsOf(best)[1])) << go << best;
  }
  for (const char* go : {"go movetime 30000000000", "go wtime 30000000000 btime 30000000000 movestogo 1"}) {
    const size_t from = s.k.output().size();
    s.send(go);
    ASSERT_TRUE(s.k.readUntil("info depth 7 ", Timeout, from)) << go << s.since(from);
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(s.since(from).find("bestmove"), std::string::npos) << go << s.since(from);
    EXPECT_FALSE(s.bestMoveAfter({"stop"}).empty()) << go;
  }
  EXPECT_EQ(s.quit(), 0);
  const std::string log = s.k.debugLog();
  std::vector<int> allocated;
  for (size_t at = log.find("Allocated time: "); at != std::string::npos; at = log.find("Allocated time: ", at + 1))
    allocated.push_back(std::stoi(log.substr(at + 16)));
  // No time left allocates nothing (unlogged); then one second with a clamped
  // increment, never past the clock, and more than a day (eleven are the clamp).
  ASSERT_EQ(allocated.size(), 2u) << log;
  EXPECT_GT(allocated[0], 0);
  EXPECT_LE(allocated[0], 100);
  EXPECT_GT(allocated[1], 100 * 3600 * 24);
}

// A "go" that names nothing to end its search plans its time as on the
// console's default level, five minutes a side.
TEST(UciMode, GoWithoutAnEndingLimitIsATimedSearch) {
  UciSession s;
  s.send("setoption name OwnBook value false");
  s.send(std::string("position fen ") + Middlegame);
  const char* const gos[] = {"go", "go depth 0", "go nodes 0", "go foo bar", "go btime 1000"};
  for (size_t i = 0; i < std::size(gos); ++i) {
    s.send(gos[i]);
    ASSERT_TRUE(s.waitForLog("Allocated time: ", i + 1, 5000)) << gos[i] << s.k.debugLog();
    EXPECT_FALSE(s.bestMoveAfter({"stop"}).empty()) << gos[i];
  }
  EXPECT_EQ(s.quit(), 0);
  const std::string log = s.k.debugLog();
  for (size_t at = log.find("Allocated time: "); at != std::string::npos; at = log.find("Allocated time: ", at + 1)) {
    const int allocated = std::stoi(log.substr(at + 16));
    EXPECT_GT(allocated, 300);  // 5 minutes over the moves still to come, at move 8
    EXPECT_LT(allocated, 1000);
  }
}

TEST(UciMode, MatesPromotionsAndNoLegalMove) {
  const struct {
    const char* position;
    const char* bestPrefix;
    const char* score;
  } cases[] = {
      {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "bestmove a1a8", "mate 1"},
      {"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1", "bestmove a7a8q", nullptr},
      {"position fen 7k/8/6Q1/8/8/8/8/K7 b - - 0 1", "bestmove 0000", nullptr},  // stalemate
  };
  UciSession s;
  for (const auto& c : cases) {
    const size_t from = s.k.output().size();
    const std::string best = s.bestMoveAfter({c.position, "go depth 3"});
    EXPECT_EQ(best.rfind(c.bestPrefix, 0), 0u) << c.position << "\n" << s.since(from);
    EXPECT_EQ(s.since(from).find("info string"), std::string::npos) << s.since(from);
    if (c.score) {
      EXPECT_EQ(field(lastLine(s.since(from), "info depth"), "score"), c.score) << s.since(from);
    }
  }
  // The promotion letter of the move list: the reply's score tells a queen from a knight,
  // and a move without a letter promotes to a queen.
  std::vector<std::string> scores;
  for (const char* last : {"a7a8q", "a7a8", "a7a8n", "a7a8N"}) {
    const size_t from = s.k.output().size();
    EXPECT_FALSE(s.bestMoveAfter({std::string("position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves ") + last, "go depth 3"})
                     .empty());
    EXPECT_EQ(s.since(from).find("info string"), std::string::npos) << s.since(from);
    const std::vector<std::string> score = wordsOf(field(lastLine(s.since(from), "info depth"), "score"));
    ASSERT_EQ(score.size(), 2u) << s.since(from);
    scores.push_back(score[1]);
  }
  EXPECT_EQ(scores[0], scores[1]);
  EXPECT_EQ(scores[2], scores[3]);
  EXPECT_GT(std::stoi(scores[2]), std::stoi(scores[0]) + 500) << scores[0] << " " << scores[2];
  EXPECT_EQ(s.quit(), 0);
}

// "go mate N" ends on a mate in at most N moves (alone, within 2N plies);
// "go searchmoves" searches only the listed moves. Both searches.
TEST(UciMode, GoMateAndSearchMovesInBothSearches) {
  const std::string mateInTwo = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
  UciSession s;
  s.send("setoption name OwnBook value false");
  for (const char* style : {"Classic", "Modern"}) {
    s.send(std::string("setoption name Style value ") + style);
    size_t from = s.k.output().size();
    std::string best = s.bestMoveAfter({"position fen " + mateInTwo, "go mate 2"});
    EXPECT_EQ(wordsOf(best).at(1), "d5f6") << style << "\n" << s.since(from);
    EXPECT_EQ(field(lastLine(s.since(from), "info depth"), "score"), "mate 2") << s.since(from);
    EXPECT_LE(deepestInfo(s.since(from)), 4) << s.since(from);

    const std::set<std::string> listed = {"a2a3", "h2h3", "g1h3"};
    from = s.k.output().size();
    best = s.bestMoveAfter({"position startpos moves e2e4 e7e5", "go depth 5 searchmoves a2a3 h2h3 g1h3 e2e4"});
    const std::string out = s.since(from);
    EXPECT_EQ(listed.count(wordsOf(best).at(1)), 1u) << style << "\n" << out;
    EXPECT_EQ(deepestInfo(out), 5) << out;
    for (const std::string& line : linesOf(out)) {
      if (line.rfind("info depth", 0) == 0) {
        EXPECT_EQ(listed.count(pvOf(line).at(0)), 1u) << line;
      }
    }
    EXPECT_NE(out.find("info string refused search move (not legal here): e2e4\n"), std::string::npos) << out;
  }
  EXPECT_EQ(s.quit(), 0);
}

// "go nodes N" stops at the first poll past N, at most 1024 nodes later, in
// both searches (the classic one polled at its calibrated interval, which ran
// a search of 20000 nodes to 131174).
TEST(UciMode, GoNodesStopsNearItsCount) {
  UciSession s;
  s.send("setoption name OwnBook value false");
  for (const char* style : {"Classic", "Modern"}) {
    s.send(std::string("setoption name Style value ") + style);
    for (long long limit : {5000LL, 20000LL}) {
      const size_t from = s.k.output().size();
      const std::string best =
          s.bestMoveAfter({"ucinewgame", "position startpos moves e2e4", "go nodes " + std::to_string(limit)});
      ASSERT_FALSE(best.empty()) << s.since(from);
      long long most = 0;
      for (const std::string& line : linesOf(s.since(from)))
        if (line.rfind("info depth", 0) == 0) most = std::max(most, std::stoll(field(line, "nodes")));
      EXPECT_GT(most, 0) << s.since(from);
      EXPECT_LE(most, limit + 1024) << style << "\n" << s.since(from);
    }
  }
  EXPECT_EQ(s.quit(), 0);
}

// The same options in both protocols: UCI's handshake and xboard's feature
// lines come from one list (xboard's own commands stand for Ponder, Hash and
// Threads), and "option NAME=VALUE" is taken as setoption is.
TEST(UciMode, OptionsListedInBothProtocols) {
  UciSession s;
  ASSERT_TRUE(s.handshook);
  std::vector<std::string> uci;
  for (const std::string& line : uciLines(s.k.output()))
    if (line.rfind("option name ", 0) == 0) uci.push_back(line.substr(12, line.find(" type ") - 12));
  EXPECT_EQ(s.quit(), 0);

  KelvoProcess::Result xb = KelvoProcess::runScript(
      "xboard\nprotover 2\noption Move Overhead=250\noption OwnBook=0\noption Clear Hash\nquit\n", Ini, Timeout);
  EXPECT_EQ(xb.exitCode, 0);
  std::vector<std::string> xboard;
  for (const std::string& line : linesOf(xb.out)) {
    if (line.rfind("feature option=\"", 0) != 0) continue;
    const std::string text = line.substr(16);
    xboard.push_back(text.substr(0, text.find(" -")));
  }
  std::vector<std::string> expected;
  for (const std::string& name : uci)
    if (name != "Ponder" && name != "Hash" && name != "Threads") expected.push_back(name);
  EXPECT_EQ(xboard, expected);
  EXPECT_GE(xboard.size(), 34u);
  for (const char* line : {"feature option=\"Move Overhead -spin 10 0 5000\"", "feature option=\"OwnBook -check 1\"",
                           "feature option=\"Clear Hash -button\""})
    EXPECT_NE(xb.out.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << xb.out;
  EXPECT_EQ(xb.out.substr(xb.out.find("feature done=1")).rfind("feature", 0), 0u);
  for (const char* taken : {"Option Move Overhead", "Option OwnBook", "Option Clear Hash"})
    EXPECT_NE(xb.log.find(taken), std::string::npos) << taken << "\n" << xb.log;
}

// The strength limit through both protocols: the options are listed and
// taken, a limited search is shallow, runs in the modern style (its lines
// carry hashfull) and plays a legal move; switched off, the search is today's.
TEST(UciMode, StrengthLimitInBothProtocols) {
  const auto nodesAndMove = [](const std::string& out) {
    return field(lastLine(out, "info depth 5 "), "nodes") + " " + lastLine(out, "bestmove ");
  };
  std::string today;
  {
    UciSession plain;
    plain.send("setoption name OwnBook value false");
    const size_t from = plain.k.output().size();
    ASSERT_FALSE(plain.bestMoveAfter({"ucinewgame", std::string("position fen ") + Middlegame, "go depth 5"}).empty());
    today = nodesAndMove(plain.since(from));
    EXPECT_EQ(plain.quit(), 0);
  }

  UciSession s;
  ASSERT_TRUE(s.handshook);
  EXPECT_NE(s.k.output().find("\noption name UCI_LimitStrength type check default false\n"), std::string::npos);
  EXPECT_NE(s.k.output().find(format("\noption name UCI_Elo type spin default 1500 min %d max %d\n", MinLimitedElo,
                                     MaxLimitedElo)),
            std::string::npos)
      << s.k.output();
  s.send("setoption name OwnBook value false");
  s.send("setoption name UCI_LimitStrength value false");
  s.send(format("setoption name UCI_Elo value %d", MinLimitedElo));
  size_t from = s.k.output().size();
  ASSERT_FALSE(s.bestMoveAfter({"ucinewgame", std::string("position fen ") + Middlegame, "go depth 5"}).empty());
  // Node for node only on one thread: helpers make every search differ.
  if (KelvoProcess::searchChoice().threads == 1) {
    EXPECT_EQ(nodesAndMove(s.since(from)), today);
  }

  s.send("setoption name UCI_LimitStrength value true");
  from = s.k.output().size();
  const std::string best =
      s.bestMoveAfter({std::string("position fen ") + Middlegame, "go wtime 60000 btime 60000 winc 1000 binc 1000"});
  ASSERT_FALSE(best.empty()) << s.k.output();
  EXPECT_TRUE(legalIn(Middlegame, {}, wordsOf(best)[1])) << best;
  // Several lines, no deeper than the level's cap, from the modern search (hashfull).
  const std::string limited = s.since(from);
  const std::string deepest = field(lastLine(limited, "info multipv 1 "), "depth");
  ASSERT_FALSE(deepest.empty()) << limited;
  EXPECT_LE(std::stoi(deepest), strengthLevel(MinLimitedElo).depth) << limited;
  EXPECT_NE(lastLine(limited, "info multipv " + std::to_string(strengthLevel(MinLimitedElo).lines) + " "), "")
      << limited;
  EXPECT_NE(lastLine(limited, "info multipv 1 ").find(" hashfull "), std::string::npos) << limited;
  EXPECT_EQ(s.since(from).find("refused"), std::string::npos) << s.since(from);
  EXPECT_EQ(s.quit(), 0);

  KelvoProcess xb(Ini);
  for (const std::string& line : std::vector<std::string>{"xboard", "protover 2", "option OwnBook=0", "option UCI_LimitStrength=1",
                                                          "option UCI_Elo=1000", "new", "force",
                                                          std::string("setboard ") + Middlegame, "go"})
    xb.send(line);
  ASSERT_TRUE(xb.readUntil("move ", Timeout)) << xb.output();
  ASSERT_TRUE(xb.readUntil("\n", Timeout, xb.output().find("move "))) << xb.output();
  const std::string out = xb.output();
  EXPECT_NE(out.find("\nfeature option=\"UCI_LimitStrength -check 0\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find(format("\nfeature option=\"UCI_Elo -spin 1500 %d %d\"\n", MinLimitedElo, MaxLimitedElo)),
            std::string::npos)
      << out;
  EXPECT_TRUE(legalIn(Middlegame, {}, wordsOf(lastLine(out, "move "))[1])) << out;
  xb.send("quit");
  EXPECT_EQ(xb.waitExit(Timeout), 0);
  for (const char* taken : {"Option UCI_LimitStrength", "Option UCI_Elo"})
    EXPECT_NE(xb.debugLog().find(taken), std::string::npos) << taken << "\n" << xb.debugLog();
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
}

TEST(UciMode, BadInputIsRefusedAndTheLastGoodPositionKept) {
  UciSession s;
  s.send("setoption name OwnBook value false");
  s.send("position startpos moves e2e4");
  const size_t from = s.k.output().size();
  const char* const bad[] = {
      "foo",
      "position fen xx",
      "position middle",
      "position startpos moves e7e5 e2e5",
      "position startpos moves e2e4 e7e5 x",
      "position fen 8/8/8/8/8/8/8/k7 w - - 0 1",  // no White king
      "setoption name Nope value 1",
      "setoption name MaterialFactorS value 99",
      "setoption name QSkipMargin value 0",
      "setoption name OwnBook value maybe",
      "setoption name Move Overhead value 5001",
  };
  for (const char* line : bad) s.send(line);
  s.send(std::string(70000, 'x'));
  ASSERT_TRUE(s.sync()) << s.k.output();
  const std::string refusals = s.since(from);
  size_t count = 0;
  for (const std::string& line : linesOf(refusals)) count += line.rfind("info string ", 0) == 0;
  EXPECT_EQ(count, std::size(bad) + 1) << refusals;

  const std::string best = s.bestMoveAfter({"go depth 2 bogus"});
  ASSERT_FALSE(best.empty()) << s.k.output();
  EXPECT_TRUE(legalIn("", {"e2e4"}, wordsOf(best)[1])) << best;
  EXPECT_EQ(s.quit(), 0);
  for (const std::string& line : uciLines(s.k.output())) EXPECT_TRUE(isUciLine(line)) << line;
}

// A move list is judged after its position: a text of no move's form is refused
// as sent wherever it stands, and a bad FEN is named before any bad move.
TEST(UciMode, PositionMovesAreRefusedAsSentAfterTheFen) {
  UciSession s;
  s.send("setoption name OwnBook value false");
  s.send("position startpos");
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const struct {
    std::string line;
    std::string refusal;
  } cases[] = {
      {"position startpos moves g1f3 x e7e5", "illegal move (last position kept): x"},
      {"position fen " + start + " moves E2E4 E7E5 G1F3 G8G6", "illegal move (last position kept): G8G6"},
      {"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8k", "illegal move (last position kept): a7a8k"},
      {"position fen xx moves x", "position (last position kept): xx"},
      {"position fen 8/8/8/8/8/8/8/k7 w - - 0 1 moves e2e4 x", "position (last position kept): 8/8/8/8/8/8/8/k7 w - - 0 1"},
  };
  for (const auto& c : cases) {
    const size_t from = s.k.output().size();
    s.send(c.line);
    ASSERT_TRUE(s.sync()) << s.k.output();
    EXPECT_EQ(s.since(from), "info string refused " + c.refusal + "\nreadyok\n") << c.line;
  }
  // Every refusal restored the start position, White to move.
  const std::string best = s.bestMoveAfter({"go depth 1"});
  ASSERT_FALSE(best.empty()) << s.k.output();
  EXPECT_TRUE(legalIn("", {}, wordsOf(best)[1])) << best;
  EXPECT_EQ(s.quit(), 0);
}

TEST(UciMode, BookMoveAnswersAtOnce) {
  UciSession s("e2e4e7e5g1f3\n");
  const std::string best = s.bestMoveAfter({"ucinewgame", "position startpos moves e2e4", "go wtime 60000 btime 60000"});
  EXPECT_EQ(best, "bestmove e7e5") << s.k.output();
  EXPECT_NE(s.k.output().find("info string book move\n"), std::string::npos);
  s.send("setoption name OwnBook value false");
  const size_t from = s.k.output().size();
  EXPECT_FALSE(s.bestMoveAfter({"position startpos moves e2e4 e7e5", "go depth 2"}).empty());
  EXPECT_NE(s.since(from).find("info depth 2"), std::string::npos) << s.since(from);
  EXPECT_EQ(s.quit(), 0);
}

// The Book option opens only a regular file of bounded size: a device, a
// pipe, a folder, a huge or a missing file leaves Kelvo without a book (and
// answering), and the next good file works.
TEST(UciMode, BookOptionOpensOnlyRegularFilesOfBoundedSize) {
  UciSession s("e2e4e7e5\n");
  ASSERT_TRUE(s.handshook);
  ASSERT_EQ(::mkfifo((s.k.dir() + "/pipe.book").c_str(), 0644), 0);
  s.k.writeFile("huge.book", "e2e4e7e5\n");
  std::filesystem::resize_file(s.k.dir() + "/huge.book", 17 << 20);  // sparse
  const std::string refused[] = {"/dev/zero", "pipe.book", s.k.dir(), "huge.book", "missing.book"};
  for (const std::string& name : refused) {
    s.send("setoption name Book value " + name);
    ASSERT_TRUE(s.sync()) << name;
  }
  s.send("setoption name Book value kelvo.book");
  EXPECT_EQ(s.bestMoveAfter({"position startpos moves e2e4", "go wtime 60000 btime 60000"}), "bestmove e7e5");
  EXPECT_EQ(s.quit(), 0);
  const std::string log = s.k.debugLog();
  for (const std::string& name : refused) {
    const std::string path = name.front() == '/' ? name : s.k.dir() + "/" + name;
    EXPECT_NE(log.find("Cannot open book file: " + path), std::string::npos) << path << "\n" << log;
  }
}

TEST(UciMode, QuitDuringASearchExitsNormally) {
  UciSession s;
  s.send(std::string("position fen ") + Middlegame);
  s.send("go infinite");
  ASSERT_TRUE(s.k.readUntil("info depth 2 ", Timeout)) << s.k.output();
  EXPECT_EQ(s.quit(), 0) << s.k.output();
}

// One engine, two protocols: "go depth N" reports at depth N the nodes, score
// and line that analysis reports at depth N.
TEST(UciMode, GoDepthMatchesXboardAnalysis) {
  const char* const positions[] = {
      Middlegame,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 5 4",
  };
  constexpr int Depth = 4;
  for (const char* fen : positions) {
    UciSession s;
    const size_t from = s.k.output().size();
    ASSERT_FALSE(s.bestMoveAfter({"ucinewgame", std::string("position fen ") + fen, "go depth " + std::to_string(Depth)})
                     .empty());
    const std::string uci = lastLine(s.since(from), "info depth " + std::to_string(Depth) + " ");
    EXPECT_EQ(s.quit(), 0);

    KelvoProcess x(Ini);
    x.send("xboard");
    x.send("new");
    x.send("force");
    x.send(std::string("setboard ") + fen);
    x.send("analyze");
    ASSERT_TRUE(x.readUntil("\n " + std::to_string(Depth + 1) + " ", Timeout)) << x.output();
    x.send("quit");
    EXPECT_EQ(x.waitExit(Timeout), 0);
    const std::string xb = lastLine(x.output(), " " + std::to_string(Depth) + " ");
    const std::vector<std::string> w = wordsOf(xb);
    ASSERT_GE(w.size(), 5u) << x.output();

    // Threads searching beside each other make the tree differ from one search to the next.
    if (KelvoProcess::searchChoice().threads > 1) continue;
    EXPECT_EQ(field(uci, "nodes"), w[3]) << fen << "\n" << uci << "\n" << xb;
    EXPECT_EQ(field(uci, "score"), "cp " + w[1]) << fen << "\n" << uci << "\n" << xb;
    EXPECT_EQ(pvOf(uci), std::vector<std::string>(w.begin() + 4, w.end())) << fen << "\n" << uci << "\n" << xb;
  }
}

// The last line at depth of a search in each position, each after a new game
// ("ucinewgame", xboard's "new"): depth, score, nodes and line, the time left out.
std::vector<std::string> newGameLines(const std::string& ini, bool uci, const std::vector<const char*>& fens, int depth) {
  KelvoProcess k(ini);
  k.send(uci ? "uci" : "xboard");
  std::vector<std::string> found;
  const std::string d = std::to_string(depth);
  for (const char* fen : fens) {
    const size_t from = k.output().size();
    if (uci) {
      for (const std::string& line : {std::string("ucinewgame"), std::string("position fen ") + fen, "go depth " + d})
        k.send(line);
    } else {
      for (const std::string& line : {std::string("new"), std::string("force"), std::string("setboard ") + fen,
                                      std::string("post"), "sd " + d, std::string("go")})
        k.send(line);
    }
    const std::string end = uci ? "bestmove " : "\nmove ";
    if (!k.readUntil(end, Timeout, from) || !k.readUntil("\n", Timeout, k.output().find(end, from) + 1)) {
      ADD_FAILURE() << fen << "\n" << k.output().substr(from);
      break;
    }
    const std::string text = k.output().substr(from, k.output().find(end, from) - from);
    const std::string line = lastLine(text, uci ? "info depth " + d + " " : " " + d + " ");
    std::vector<std::string> w = wordsOf(line);
    if (uci) {
      const std::vector<std::string> pv = pvOf(line);
      w = {field(line, "depth"), field(line, "score"), field(line, "nodes")};
      w.insert(w.end(), pv.begin(), pv.end());
    } else if (w.size() > 2) {
      w.erase(w.begin() + 2);  // the centiseconds
    }
    std::string kept;
    for (const std::string& word : w) kept += word + " ";
    found.push_back(kept);
  }
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
  return found;
}

// A new game searches as a fresh process does: the same nodes, score and line,
// whatever the process searched before (each position here after all the
// others), in both protocols and both searches.
TEST(NewGame, SearchesAsAFreshProcessDoes) {
  const std::vector<const char*> positions = {
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9",
      "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/R3K2R w KQ - 0 12",
      "r3kb1r/pp1n1ppp/2p1pn2/q7/2BP4/2N2N2/PPP2PPP/R1BQ1RK1 w kq - 0 9",
  };
  constexpr int Depth = 4;
  // Threads searching beside each other make the tree differ from one search to the next.
  if (KelvoProcess::searchChoice().threads > 1) GTEST_SKIP() << "node counts of one thread only";
  std::vector<const char*> twice = positions;
  twice.insert(twice.end(), positions.begin(), positions.end());
  for (const char* style : {"Classic", "Modern"}) {
    const std::string ini = Ini + "[Search]\nStyle=" + style + "\nThreads=1\n";
    for (const bool uci : {true, false}) {
      const std::vector<std::string> inOne = newGameLines(ini, uci, twice, Depth);
      ASSERT_EQ(inOne.size(), twice.size());
      for (size_t i = 0; i < positions.size(); ++i) {
        const std::vector<std::string> fresh = newGameLines(ini, uci, {positions[i]}, Depth);
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_NE(fresh[0].find(' '), std::string::npos) << positions[i];
        for (size_t pass = 0; pass < 2; ++pass)
          EXPECT_EQ(inOne[i + pass * positions.size()], fresh[0])
              << style << (uci ? " UCI, " : " xboard, ") << "search " << i + pass * positions.size() + 1 << ": "
              << positions[i];
      }
    }
  }
}

TEST(UciScore, CentipawnsAndMatesInMoves) {
  const struct {
    int score;
    const char* text;
  } cases[] = {
      {0, "cp 0"},           {1024, "cp 100"},       {-512, "cp -50"},      {338, "cp 33"},
      {102400, "mate 1"},    {100352, "mate 2"},     {-101376, "mate -1"},  {-99328, "mate -2"},
      {20480, "cp 2000"},    {-103424, "cp -10100"},  // mated at the root is no mate to announce
  };
  for (const auto& c : cases) EXPECT_EQ(uciScore(c.score), c.text) << c.score;
}

struct CommandLine {
  std::string out;
  int exitCode;
};

// Runs kelvo with arguments in an empty directory (no settings file, no book).
CommandLine runKelvo(const std::string& arguments) {
  char pattern[] = "/tmp/kelvo_cli_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return {"", -1};
  const std::string dir = pattern;
  std::filesystem::copy_file(KELVO_EXE, dir + "/kelvo");
  ::chmod((dir + "/kelvo").c_str(), 0755);
  CommandLine result{"", -1};
  if (std::FILE* pipe = ::popen(("cd " + dir + " && ./kelvo " + arguments + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return result;
}

TEST(CommandLine, PerftCountsPerRootMoveAndTotal) {
  const CommandLine start = runKelvo("perft 3");
  EXPECT_EQ(start.exitCode, 0);
  EXPECT_NE(start.out.find("\ne2e4: 600\n"), std::string::npos) << start.out;
  EXPECT_EQ(linesOf(start.out).size(), 22u) << start.out;  // 20 root moves, a blank line, the total
  EXPECT_EQ(lastLine(start.out, "Nodes searched"), "Nodes searched: 8902");

  const CommandLine kiwipete = runKelvo("perft 2 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1'");
  EXPECT_EQ(kiwipete.exitCode, 0);
  EXPECT_EQ(lastLine(kiwipete.out, "Nodes searched"), "Nodes searched: 2039") << kiwipete.out;

  const CommandLine promotion = runKelvo("perft 1 8/P7/8/8/8/8/8/k6K w - - 0 1");
  EXPECT_NE(promotion.out.find("\na7a8n: 1\n"), std::string::npos) << promotion.out;

  for (const char* bad : {"perft", "perft 0", "perft x", "perft 2 not-a-fen"}) EXPECT_NE(runKelvo(bad).exitCode, 0) << bad;
}

TEST(CommandLine, BenchTotalIsTheBenchSignature) {
  constexpr int Adjust = -3;
  searchThread.heartbeatMask = 16383;
  int64_t expected = 0;
  for (const BenchPosition& bp : benchPositions()) {
    SearchResult result{};
    expected += benchSearch(searchThread, bp.fen, std::max(bp.depth + Adjust, 1), result);
  }
  const CommandLine bench = runKelvo("bench " + std::to_string(Adjust));
  EXPECT_EQ(bench.exitCode, 0);
  const std::vector<std::string> lines = linesOf(bench.out);
  ASSERT_GE(lines.size(), 2u) << bench.out;
  EXPECT_EQ(lines[lines.size() - 2], "Nodes searched: " + std::to_string(expected)) << bench.out;
  EXPECT_EQ(lines.back().rfind("Nodes/second: ", 0), 0u) << bench.out;
}

}  // namespace
