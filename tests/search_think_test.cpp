// Iterative deepening: determinism, the bench signature, stopping, the PV kept
// after a stop, and the capacity guards.
#include <algorithm>

#include "search/internal.h"
#include "search_fixture.h"

using namespace searchtest;

namespace {

const char* const MiddlegameFen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";

bool samePv(const PvEntry* a, const PvEntry* b, int length) {
  for (int k = 0; k < length; ++k)
    if (!(a[k].move == b[k].move)) return false;
  return true;
}

}  // namespace

TEST(SearchThink, SameSearchGivesSameNodesAndPv) {
  SearchResult first{}, second{};
  const int64_t n1 = benchSearch(MiddlegameFen, 4, first);
  const std::string pv1 = moveToText(searcher.pv[0][0].move) + moveToText(searcher.pv[0][1].move);
  const int64_t n2 = benchSearch(MiddlegameFen, 4, second);
  const std::string pv2 = moveToText(searcher.pv[0][0].move) + moveToText(searcher.pv[0][1].move);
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
    const int64_t nodes = benchSearch(benchPositions()[i].fen, 4, r);
    ASSERT_GT(nodes, 0) << benchPositions()[i].name;
    total += nodes;
  }
  EXPECT_EQ(total, 128630);
}

// A "?" at the first heartbeat stops the search wherever it is. The stopped root
// still runs through its remaining moves (each returns at once), so it always ends
// with fewer than half its moves left and the previous iteration's PV, with its
// score, is what is played.
TEST(SearchThink, StopPlaysThePreviousIterationsPv) {
  int restored = 0;
  for (int bits = 6; bits <= 16; ++bits) {
    setUpPosition(MiddlegameFen);
    heartbeatMask = (1 << bits) - 1;
    postMessage(new EngineMessage(MoveNow));
    const SearchResult r = searchToDepth(MaxIterationDepth);
    EXPECT_TRUE(searcher.stopSearch);
    EXPECT_EQ(commandQueue.pendingCount(), 0);  // "?" is consumed
    EXPECT_FALSE(searchAborted);
    if (searcher.prevPvLength <= 0) continue;  // stopped in the first iteration
    EXPECT_EQ(searcher.pvLength[0], searcher.prevPvLength) << bits;
    EXPECT_TRUE(samePv(searcher.pv[0], searcher.prevPv, searcher.prevPvLength)) << bits;
    EXPECT_TRUE(r.move == searcher.prevPv[0].move);
    EXPECT_EQ(r.score, searcher.prevPv[0].score);
    EXPECT_EQ(searcher.pv[0][0].score, searcher.prevPv[0].score);
    ++restored;
  }
  EXPECT_GT(restored, 5);
  heartbeatMask = 1023;
}

// The rule itself: the interrupted PV stands while at least half of the root moves
// are left and it has a move; otherwise the previous PV, if any, comes back.
TEST(SearchThink, PvRestoreRule) {
  struct Case {
    int pvLength, movesLeft, moveCount, prevLength;
    bool restored;
  };
  const Case cases[] = {
      {2, 10, 20, 3, false}, {2, 9, 20, 3, true}, {2, 10, 21, 3, false}, {2, 9, 21, 3, true},
      {0, 15, 20, 3, true},  {0, 15, 20, 0, false}, {2, 0, 20, -1, false}, {2, 0, 1, 3, false},
  };
  setUpPosition(MiddlegameFen);
  Move current, previous;
  current.from = 52, current.to = 36;
  previous.from = 51, previous.to = 35;
  for (const Case& c : cases) {
    searcher.stopSearch = true;
    searcher.pvLength[0] = c.pvLength;
    searcher.pv[0][0] = {current, 11};
    searcher.rootMovesLeft = c.movesLeft;
    searcher.rootMoveCount = c.moveCount;
    searcher.prevPvLength = c.prevLength;
    for (int k = 0; k < 3; ++k) searcher.prevPv[k] = {previous, 22};
    restorePvAfterStop();
    EXPECT_EQ(searcher.pv[0][0].move == previous, c.restored) << c.movesLeft << "/" << c.moveCount;
    EXPECT_EQ(searcher.pvLength[0], c.restored ? c.prevLength : c.pvLength);
  }
  searcher.stopSearch = false;
  searcher.pvLength[0] = 0;
}

TEST(SearchThink, AbortingMessageStaysQueued) {
  setUpPosition(MiddlegameFen);
  heartbeatMask = 255;
  postMessage(new EngineMessage(Force));
  searchToDepth(MaxIterationDepth);
  EXPECT_TRUE(searchAborted);
  ASSERT_EQ(commandQueue.pendingCount(), 1);
  EngineMessage* m = commandQueue.takeMessage();
  EXPECT_EQ(m->type, Force);
  delete m;
  heartbeatMask = 1023;
}

// With little time the search stops on the clock once the root has a move.
TEST(SearchThink, ZeroBudgetStillPlaysAMove) {
  setUpPosition(MiddlegameFen);
  heartbeatMask = 63;
  SearchResult r{};
  Think(r, 0);
  EXPECT_NE(r.move.from, 255);
  EXPECT_LE(searcher.iterationDepth, 2);
  heartbeatMask = 1023;
}

// Lowered limits stand in for positions that would run past the ply table or the
// move stack: the nodes at the limit score statically and nothing is written past it.
TEST(SearchThink, CapacityGuardsStopTheSearchAtTheLimits) {
  setUpPosition(MiddlegameFen);
  searchLimits.plyLimit = 4;
  SearchResult r = searchToDepth(6);
  EXPECT_EQ(searcher.maxPlyReached, 4);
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
    bestStatic = std::max(bestStatic, -evaluate(Complete));
    takeBack(board, list[i].move, undo);
  }
  searchLimits.stackLimit = MaxMovesPerPosition + 10;
  r = searchToDepth(6);
  EXPECT_EQ(searcher.maxPlyReached, 1);
  EXPECT_EQ(r.score, bestStatic);
  searchLimits = SearchLimits{};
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
  searcher.lastScore = 0;
  const SearchResult result = searchToDepth(8);  // depth 8 re-searches to exactly 11293
  EXPECT_EQ(searcher.prevPvLength, 0);
  ASSERT_GT(searcher.pvLength[0], 0);
  EXPECT_NE(result.move.from, 255);
  EXPECT_EQ(moveToText(result.move), "a1a8");
  EXPECT_EQ(result.score, 11293);
}
