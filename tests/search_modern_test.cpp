// The modern search: its node-count signature, mates, draws, the limits of
// a go command and its options through the real executable.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "kelvo_process.h"
#include "search/benchsearch.h"
#include "search/modern.h"
#include "search/search.h"
#include "support.h"

namespace {

constexpr int Unlimited = 1 << 30;

struct ModernFixture {
  std::unique_ptr<SearchThread> thread = std::make_unique<SearchThread>();
  ModernSearch search;

  // Searches the board's game (its record included) to the depth, one thread;
  // a cleared table unless told to keep the earlier searches' entries.
  SearchResult searchGame(Board& game, int depth, bool keepTable = false) {
    thread->PostMode = false;
    thread->prepareDecision();
    thread->evaluateRoot(game);
    if (!keepTable) search.clearTable();
    SearchResult result{};
    search.think(*thread, game, result, Unlimited, depth);
    return result;
  }
};

}  // namespace

// The first six bench positions two plies short of the modern bench's depth.
TEST(SearchModern, BenchSignature) {
  ModernFixture f;
  int64_t total = 0;
  for (int i = 0; i < 6; ++i) {
    const BenchPosition& bp = benchPositions()[i];
    SearchResult r{};
    const int64_t nodes = modernBenchSearch(*f.thread, f.search, bp.fen, bp.depth + ModernBenchExtraDepth - 2, r);
    ASSERT_GT(nodes, 0) << bp.name;
    total += nodes;
  }
  EXPECT_EQ(total, 332636);
}

TEST(SearchModern, FindsMates) {
  struct Case {
    const char* fen;
    int depth;
    int moves;    // 0: any mate for the side to move
    bool onFour;  // also on four threads
  };
  const Case cases[] = {
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, 2, true},         // rook and king, mate in two
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 4, 1, true},  // back rank
      {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", 22, 0, false},        // queen and king against king
      {"7k/8/6KQ/8/8/8/8/8 b - - 0 1", 4, -1, true},          // mated next move
  };
  // On one thread, and on four, where helpers complete iterations beside the
  // main one and fill the table with longer mates: the shortest mate is the
  // result (the mating check is never pruned for them). The long mate only
  // on one: under ThreadSanitizer its tree on four takes minutes.
  for (int threads : {1, 4})
    for (const Case& c : cases) {
      if (threads > 1 && !c.onFour) continue;
      ModernFixture f;
      f.search.setThreads(threads);
      ASSERT_TRUE(loadFen(f.thread->board, c.fen)) << c.fen;
      const SearchResult r = f.searchGame(f.thread->board, c.depth);
      const int moves = movesToMate(r.score);
      if (c.moves == 0)
        EXPECT_GT(moves, 0) << c.fen << " score " << r.score << " threads " << threads;
      else
        EXPECT_EQ(moves, c.moves) << c.fen << " score " << r.score << " threads " << threads;
      EXPECT_TRUE(isLegalMove(f.thread->board, r.move)) << c.fen << " threads " << threads;
    }
}

// Both sides of queen and king against king played at a fixed depth on one
// table: once the winner announces a mate, each of its next moves announces
// one move less. Mates the table keeps from shallower searches stay seen; a
// deeper search that prunes differently once announced mate in 4 twice.
TEST(SearchModern, AnnouncedMateCountsDown) {
  ModernFixture f;
  Board played;
  ASSERT_TRUE(loadFen(played, "8/8/8/4k3/8/8/8/4K2Q w - - 0 1"));
  int announced = 0;
  for (int ply = 0; ply < 40; ++ply) {
    Move legal;
    if (!firstLegalMove(played, legal)) break;  // mated
    const SearchResult r = f.searchGame(played, 16, true);
    ASSERT_TRUE(isLegalMove(played, r.move)) << "ply " << ply;
    if (ply % 2 == 0) {
      const int moves = movesToMate(r.score);
      if (announced > 0) {
        EXPECT_TRUE(moves > 0 && moves < announced) << "ply " << ply << " mate " << moves;
      }
      if (moves > 0) announced = moves;
    }
    UndoRecord undo;
    ASSERT_TRUE(makeMove(played, r.move, undo));
    recordGameMove(played, r.move);
  }
  EXPECT_GT(announced, 0);
}

TEST(SearchModern, DrawsByMaterialFiftyMovesAndRepetition) {
  struct Case {
    const char* fen;
    std::vector<std::string> moves;  // played in the game before the search
    const char* what;
  };
  const Case cases[] = {
      {"8/8/4k3/8/8/2N5/8/4K3 w - - 0 1", {}, "a knight cannot mate"},
      {"8/8/8/4k3/8/8/8/KQ6 w - - 99 80", {}, "the fiftieth move without a mate"},
      // A knight against a queen: repeating a position of the game draws.
      {"4k3/8/8/7q/8/8/8/4K1N1 w - - 0 1", {"g1f3", "h5h6", "f3g1", "h6h5"}, "a repetition"},
  };
  for (const Case& c : cases) {
    ModernFixture f;
    Board& played = f.thread->board;
    ASSERT_TRUE(loadFen(played, c.fen)) << c.fen;
    for (const std::string& text : c.moves) {
      Move m;
      UndoRecord undo;
      ASSERT_TRUE(findMove(played, text, m) && makeMove(played, m, undo)) << text;
      recordGameMove(played, m);
    }
    const SearchResult r = f.searchGame(played, 10);
    EXPECT_EQ(r.score, 0) << c.what;
  }
  // Without the game's moves the knight's side is lost.
  ModernFixture f;
  ASSERT_TRUE(loadFen(f.thread->board, "4k3/8/8/7q/8/8/8/4K1N1 w - - 0 1"));
  EXPECT_LT(f.searchGame(f.thread->board, 10).score, -4 * 1024);
}

// Helper threads share the table (run under ThreadSanitizer): the main
// thread's move is legal; the helpers wait and serve the next search.
TEST(SearchModern, HelperThreadsSearchBesideTheMainOne) {
  const char* const fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";
  ModernFixture f;
  f.search.setThreads(4);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(loadFen(f.thread->board, fen));
    const SearchResult r = f.searchGame(f.thread->board, 9);
    EXPECT_TRUE(isLegalMove(f.thread->board, r.move));
    EXPECT_GT(f.thread->stats.Nodes, 0) << "round " << round;
    // The depth asked for is reached and its line, the result's move first,
    // is played from the root.
    const Searcher& s = f.thread->searcher;
    EXPECT_EQ(s.iterationDepth, 9) << "round " << round;
    ASSERT_GT(s.pvLength[0], 0);
    EXPECT_EQ(s.pv[0][0].move.raw(), r.move.raw());
    Board line;
    copyBoard(line, f.thread->board);
    for (int k = 0; k < s.pvLength[0]; ++k) {
      UndoRecord undo;
      ASSERT_TRUE(isLegalMove(line, s.pv[0][k].move) && makeMove(line, s.pv[0][k].move, undo))
          << "round " << round << " move " << k;
    }
  }
}

namespace {

const std::string ModernIni = "[Main]\nDebugFile=kelvo.log\n[Search]\nStyle=Modern\n";
constexpr int Timeout = 20000;

std::string lastLineStarting(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found = line;
  return found;
}

std::string wordAfter(const std::string& line, const std::string& key) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  for (size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == key) return w[i + 1];
  return "";
}

bool legalAfterStart(const std::vector<std::string>& moves, const std::string& text) {
  Board b;
  resetBoard(b);
  for (const std::string& m : moves) {
    Move move;
    UndoRecord undo;
    if (!findMove(b, m, move) || !makeMove(b, move, undo)) return false;
  }
  Move move;
  return findMove(b, text, move) && isLegalMove(b, move);
}

}  // namespace

TEST(SearchModern, UciOptionsGoDepthAndGoNodes) {
  KelvoProcess k(ModernIni);
  for (const char* line : {"uci", "setoption name OwnBook value false", "setoption name Hash value 8",
                           "setoption name Threads value 1", "setoption name Clear Hash",
                           "position startpos moves e2e4", "go depth 7"})
    k.send(line);
  ASSERT_TRUE(k.readUntil("bestmove ", Timeout)) << k.output();
  ASSERT_TRUE(k.readUntil("\n", Timeout, k.output().find("bestmove "))) << k.output();
  const std::string out = k.output();
  for (const char* option : {"option name Style type combo default Modern var Classic var Modern\n",
                             "option name Hash type spin default 64 min 1 max 4096\n", "option name Threads type spin ",
                             "option name Clear Hash type button\n"})
    EXPECT_NE(out.find(option), std::string::npos) << option << "\n" << out;
  EXPECT_EQ(out.find("info string refused"), std::string::npos) << out;
  const std::string last = lastLineStarting(out, "info depth");
  EXPECT_EQ(wordAfter(last, "depth"), "7") << out;
  EXPECT_NE(wordAfter(last, "hashfull"), "") << last;
  EXPECT_TRUE(legalAfterStart({"e2e4"}, wordAfter(lastLineStarting(out, "bestmove"), "bestmove"))) << out;

  // A node limit, then the classic search, which has no table to report.
  const size_t from = k.output().size();
  k.send("position startpos moves e2e4 e7e5");
  k.send("go nodes 20000");
  ASSERT_TRUE(k.readUntil("bestmove ", Timeout, from)) << k.output();
  ASSERT_TRUE(k.readUntil("\n", Timeout, k.output().find("bestmove ", from))) << k.output();
  const std::string limited = k.output().substr(from);
  EXPECT_TRUE(legalAfterStart({"e2e4", "e7e5"}, wordAfter(lastLineStarting(limited, "bestmove"), "bestmove")))
      << limited;
  const size_t classicFrom = k.output().size();
  k.send("setoption name Style value Classic");
  k.send("go depth 3");
  ASSERT_TRUE(k.readUntil("bestmove ", Timeout, classicFrom)) << k.output();
  EXPECT_EQ(k.output().find("hashfull", classicFrom), std::string::npos) << k.output().substr(classicFrom);
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
}

TEST(SearchModern, XboardOptionsAndAMove) {
  const char* const fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";
  KelvoProcess k("[Main]\nDebugFile=kelvo.log\n");
  for (const std::string& line : std::vector<std::string>{"xboard", "protover 2", "option Style=Modern", "memory 16", "cores 1", "new",
                                 "force", std::string("setboard ") + fen, "sd 6", "go"})
    k.send(line);
  ASSERT_TRUE(k.readUntil("move ", Timeout)) << k.output();
  ASSERT_TRUE(k.readUntil("\n", Timeout, k.output().find("move "))) << k.output();
  const std::string out = k.output();
  // The default of the settings file is marked (Classic unless the tests run on Modern).
  const bool modernDefault = KelvoProcess::searchChoice().style == "Modern";
  EXPECT_NE(out.find(modernDefault ? "\nfeature option=\"Style -combo Classic /// *Modern\"\n"
                                   : "\nfeature option=\"Style -combo *Classic /// Modern\"\n"),
            std::string::npos)
      << out;
  Board b;
  ASSERT_TRUE(loadFen(b, fen));
  Move m;
  EXPECT_TRUE(findMove(b, wordAfter(lastLineStarting(out, "move "), "move"), m) && isLegalMove(b, m)) << out;
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
}
