// Iterative deepening: determinism, the bench signature, stopping, the line kept
// after a stop, and the capacity guards.
#include <algorithm>
#include <string>
#include <vector>

#include "search/internal.h"
#include "search_fixture.h"

using namespace searchtest;

namespace {

const char* const MiddlegameFen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";

}  // namespace

TEST(SearchThink, SameSearchGivesSameNodesAndPv) {
  SearchResult first{}, second{};
  const int64_t n1 = benchSearch(searchThread, MiddlegameFen, 4, first);
  const std::string pv1 = moveToText(searchThread.searcher.pv[0][0].move) + moveToText(searchThread.searcher.pv[0][1].move);
  const int64_t n2 = benchSearch(searchThread, MiddlegameFen, 4, second);
  const std::string pv2 = moveToText(searchThread.searcher.pv[0][0].move) + moveToText(searchThread.searcher.pv[0][1].move);
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(pv1, pv2);
  EXPECT_EQ(first.score, second.score);
  EXPECT_TRUE(first.move == second.move);
}

// The node count of the first bench positions at small depths: any change to
// the search, the move order or the evaluation shows up here.
TEST(SearchThink, BenchSignature) {
  int64_t total = 0;
  for (int i = 0; i < 6; ++i) {
    SearchResult r{};
    const int64_t nodes = benchSearch(searchThread, benchPositions()[i].fen, 4, r);
    ASSERT_GT(nodes, 0) << benchPositions()[i].name;
    total += nodes;
  }
  EXPECT_EQ(total, 128630);
}

// What a stopped search showed and played: its thinking lines, the iteration
// it stopped in and the root line at that moment. The poll hook passes on to
// the engine's and stops the search itself from stopAtNodes on.
struct StopWatch {
  struct Line {
    int depth;
    int score;
    int64_t nodes;
    Move head;
  };
  static inline std::vector<Line> lines;
  static inline int64_t stopAtNodes = 0;
  static inline int stopDepth = 0;
  static inline std::vector<PvEntry> lineAtStop;
  static inline SearchHooks engineHooks;

  StopWatch(int64_t stopAt) {
    lines.clear();
    lineAtStop.clear();
    stopDepth = 0;
    stopAtNodes = stopAt;
    engineHooks = searchThread.searchHooks;
    searchThread.searchHooks.thinking = [](const ThinkingLine& l) {
      lines.push_back({l.depth, l.score, l.nodes, l.pv[0].move});
    };
    searchThread.searchHooks.pollCommands = [] {
      PollResult r = engineHooks.pollCommands ? engineHooks.pollCommands() : PollResult::Continue;
      if (stopAtNodes > 0 && searchThread.stats.Nodes >= stopAtNodes) r = PollResult::WrapUp;
      if (r == PollResult::WrapUp && stopDepth == 0) {
        stopDepth = searchThread.searcher.iterationDepth;
        lineAtStop.assign(searchThread.searcher.pv[0], searchThread.searcher.pv[0] + searchThread.searcher.pvLength[0]);
      }
      return r;
    };
    searchThread.PostMode = true;
  }
  ~StopWatch() {
    searchThread.searchHooks = engineHooks;
    searchThread.PostMode = false;
    searchThread.heartbeatMask = 1023;
  }

  // The move played is the last line shown, of the iteration that found it: the
  // one stopped in when its root had a line then (or a move that failed high in
  // it), else an earlier one; no line is shown for a deeper iteration.
  static void expectPlayedAsShown(const SearchResult& r, const std::string& where) {
    ASSERT_GT(stopDepth, 0) << where;
    ASSERT_FALSE(lines.empty()) << where;
    const Line& last = lines.back();
    EXPECT_TRUE(r.move == last.head) << where;
    EXPECT_EQ(r.score, last.score) << where;
    for (const Line& l : lines) EXPECT_LE(l.depth, stopDepth) << where;
    if (lineAtStop.empty()) return;
    EXPECT_TRUE(r.move == lineAtStop[0].move) << where;
    EXPECT_EQ(r.score, lineAtStop[0].score) << where;
    EXPECT_EQ(last.depth, stopDepth) << where;
  }
};

// A "?" at the first heartbeat stops the search wherever it is; it is consumed
// and the move found so far is played.
TEST(SearchThink, MoveNowPlaysTheLineFoundSoFar) {
  int kept = 0;
  for (int bits = 6; bits <= 16; ++bits) {
    setUpPosition(MiddlegameFen);
    StopWatch watch(0);
    searchThread.heartbeatMask = (1 << bits) - 1;
    postMessage(new EngineMessage(MoveNow));
    const SearchResult r = searchToDepth(MaxIterationDepth);
    EXPECT_TRUE(searchThread.searcher.stopSearch);
    EXPECT_EQ(commandQueue.pendingCount(), 0);
    EXPECT_FALSE(searchThread.searchAborted);
    if (StopWatch::stopDepth < 2) continue;  // stopped in the first iteration
    StopWatch::expectPlayedAsShown(r, "mask bits " + std::to_string(bits));
    if (!StopWatch::lineAtStop.empty()) ++kept;
  }
  EXPECT_GT(kept, 3);
}

// Stops anywhere in a search, among them the last nodes of an iteration (its
// last root moves, after the best one was found) and the first of the next (an
// iteration that searched nothing).
TEST(SearchThink, StopAnywhereKeepsTheInterruptedIterationsLine) {
  std::vector<int64_t> ends;
  for (int depth = 1; depth <= 5; ++depth) {
    setUpPosition(MiddlegameFen);
    searchToDepth(depth);
    ends.push_back(searchThread.stats.Nodes);
  }
  std::vector<int64_t> stops;
  for (size_t d = 1; d + 1 < ends.size(); ++d)
    for (int64_t at : {ends[d] - 1, ends[d] + 1}) stops.push_back(at);
  for (int k = 1; k < 24; ++k) stops.push_back(ends.back() * k / 24);
  int kept = 0;
  for (int64_t at : stops) {
    setUpPosition(MiddlegameFen);
    StopWatch watch(at);
    searchThread.heartbeatMask = 0;
    const SearchResult r = searchToDepth(MaxIterationDepth);
    if (StopWatch::stopDepth < 2) continue;
    StopWatch::expectPlayedAsShown(r, "stop at node " + std::to_string(at));
    if (!StopWatch::lineAtStop.empty()) ++kept;
  }
  EXPECT_GT(kept, 10);
}

TEST(SearchThink, AbortingMessageStaysQueued) {
  setUpPosition(MiddlegameFen);
  searchThread.heartbeatMask = 255;
  postMessage(new EngineMessage(Force));
  searchToDepth(MaxIterationDepth);
  EXPECT_TRUE(searchThread.searchAborted);
  ASSERT_EQ(commandQueue.pendingCount(), 1);
  EngineMessage* m = commandQueue.takeMessage();
  EXPECT_EQ(m->type, Force);
  delete m;
  searchThread.heartbeatMask = 1023;
}

// With little time the search stops on the clock once the root has a move.
TEST(SearchThink, ZeroBudgetStillPlaysAMove) {
  setUpPosition(MiddlegameFen);
  searchThread.heartbeatMask = 63;
  SearchResult r{};
  searchThread.Think(board, r, 0);
  EXPECT_NE(r.move.from, 255);
  EXPECT_LE(searchThread.searcher.iterationDepth, 2);
  searchThread.heartbeatMask = 1023;
}

// Lowered limits stand in for positions that would run past the ply table or the
// move stack: the nodes at the limit score statically and nothing is written past it.
TEST(SearchThink, CapacityGuardsStopTheSearchAtTheLimits) {
  setUpPosition(MiddlegameFen);
  searchThread.searchLimits.plyLimit = 4;
  SearchResult r = searchToDepth(6);
  EXPECT_EQ(searchThread.searcher.maxPlyReached, 4);
  EXPECT_NE(r.move.from, 255);

  // Room for the root list only: every reply node scores statically, so the root
  // picks the move with the best complete evaluation.
  setUpPosition(MiddlegameFen);
  int bestStatic = -1000000;
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    if (!makeMove(board, list[i].move, undo)) continue;
    bestStatic = std::max(bestStatic, -searchThread.evaluator.evaluate(board, Complete));
    takeBack(board, list[i].move, undo);
  }
  searchThread.searchLimits.stackLimit = MaxMovesPerPosition + 10;
  r = searchToDepth(6);
  EXPECT_EQ(searchThread.searcher.maxPlyReached, 1);
  EXPECT_EQ(r.score, bestStatic);
  searchThread.searchLimits = SearchLimits{};
}

// A fail-high re-search that returns its bound exactly leaves the iteration
// without a line; the move of the last iteration that had one is still played,
// and PV following goes on as before (no node count changes).
TEST(SearchThink, IterationWithoutALineKeepsTheMoveToPlay) {
  setUpPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  playGameMoves({
      "d2d4", "g8f6", "g1f3", "d7d6", "b1c3", "c8f5", "c1f4", "f6h5", "f4g5", "h5f6", "g5f6",
      "e7f6", "e2e4", "f5d7", "f1c4", "f8e7", "d4d5", "e8g8", "e1g1", "b8a6", "f3d4", "a6c5",
      "b2b4", "c5a6", "a2a3", "d8c8", "d1d3", "g7g6", "f2f4", "g8g7", "f4f5", "f8h8", "f1f3",
      "g6g5", "a1f1", "h7h5", "d4c6", "b7c6", "c4a6", "c8e8", "d5c6", "d7c6", "c3d5", "e8d7",
      "d3c4", "c6d5", "e4d5", "h8b8", "f3c3", "b8b6", "b4b5", "e7d8", "c4e2", "h5h4", "c3e3",
      "g7g8", "a3a4", "g8g7", "e2d3", "d8e7", "f1e1", "e7f8", "d3f1", "b6b8", "f1f2", "g7h7",
      "e3e4", "h7h8", "c2c3", "h8h7", "e1e2", "h7h8", "e2e1", "h8h7", "g2g3", "h4g3", "h2g3",
      "h7g8", "g3g4", "g8h8", "f2d4", "h8g7", "e4e2", "b8b6", "c3c4", "b6b8", "g1g2", "b8b6",
      "a4a5", "b6b8", "e2e4", "b8e8", "a6b7", "e8e4", "d4e4", "a8b8", "a5a6", "b8d8", "e4d4",
      "c7c5", "b5c6", "d7c7", "d4a7", "g7g8", "a7d4", "c7a5", "e1a1", "a5c7", "d4e3", "f8e7",
      "a6a7", "g8g7", "a7a8q", "d8a8"});
  searchThread.searcher.lastScore = 0;
  const SearchResult result = searchToDepth(8);  // depth 8 re-searches to exactly 11293
  EXPECT_EQ(searchThread.searcher.prevPvLength, 0);
  ASSERT_GT(searchThread.searcher.pvLength[0], 0);
  EXPECT_NE(result.move.from, 255);
  EXPECT_EQ(moveToText(result.move), "a1a8");
  EXPECT_EQ(result.score, 11293);
}
