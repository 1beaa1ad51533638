// Searches that own their state: two at once on two threads give, each, what
// the same search gives alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "search/benchsearch.h"
#include "search/search.h"

namespace {

// Runs two fixed-depth searches one after the other for reference, then both at once on separate
// threads, each with its own SearchThread. Node count, score, best move and the first two line
// moves must match, so state shared between searches would show up as a difference.
struct Outcome {
  int64_t nodes = 0;
  SearchResult result{};
  Move pv[2]{};
};

Outcome searchOn(SearchThread& thread, const BenchPosition& position, int depth) {
  Outcome o;
  o.nodes = benchSearch(thread, position.fen, depth, o.result);
  // A line shorter than two moves leaves the rest of pv default-constructed, so both runs still
  // compare equal there.
  for (int k = 0; k < 2 && k < thread.searcher.pvLength[0]; ++k) o.pv[k] = thread.searcher.pv[0][k].move;
  return o;
}

void expectSame(const Outcome& together, const Outcome& alone, const std::string& name) {
  // A tiny search could finish before the other thread starts, and matching results would then
  // prove little.
  EXPECT_GT(alone.nodes, 10000) << name;
  EXPECT_EQ(together.nodes, alone.nodes) << name;
  EXPECT_EQ(together.result.score, alone.result.score) << name;
  EXPECT_EQ(together.result.move, alone.result.move) << name;
  EXPECT_EQ(together.pv[0], alone.pv[0]) << name;
  EXPECT_EQ(together.pv[1], alone.pv[1]) << name;
}

}  // namespace

TEST(SearchThreads, TwoSearchesAtOnceGiveWhatEachGivesAlone) {
  // A middle game and an ending: different boards, stages and tables.
  const BenchPosition& first = benchPositions()[1];
  const BenchPosition& second = benchPositions()[benchPositions().size() - 2];
  constexpr int Depth = 6;
  Outcome alone[2];
  {
    const auto thread = std::make_unique<SearchThread>();
    alone[0] = searchOn(*thread, first, Depth);
    // Reuses the object just searched with, so matching the fresh one later also requires that
    // nothing carries over.
    alone[1] = searchOn(*thread, second, Depth);
  }
  ASSERT_NE(alone[0].nodes, alone[1].nodes);

  const auto a = std::make_unique<SearchThread>();
  const auto b = std::make_unique<SearchThread>();
  Outcome together[2];
  std::thread one([&] { together[0] = searchOn(*a, first, Depth); });
  std::thread two([&] { together[1] = searchOn(*b, second, Depth); });
  // Both joins must precede the comparisons, which read what the threads write.
  one.join();
  two.join();
  expectSame(together[0], alone[0], first.name);
  expectSame(together[1], alone[1], second.name);
}
