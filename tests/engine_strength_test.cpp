// The strength limit: the scale from Elo to caps and spread, and the choice
// among the searched lines.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "base/score.h"
#include "base/settings.h"
#include "engine/engine.h"
#include "engine/strength.h"
#include "search/search.h"
#include "search_fixture.h"

namespace {

constexpr int Cp = PawnScore / 100;

// A cap of 0 is none: beyond every cap.
int64_t capOrder(int64_t cap) { return cap > 0 ? cap : INT64_MAX; }

// Weaker levels search shallower and fewer nodes and stray further; the top of
// the scale is the full search, the bottom a very shallow one.
TEST(StrengthScale, MonotoneWithTheFullSearchAtTheTop) {
  StrengthLevel previous = strengthLevel(MinLimitedElo);
  for (int elo = MinLimitedElo + 25; elo <= MaxLimitedElo; elo += 25) {
    const StrengthLevel level = strengthLevel(elo);
    EXPECT_GE(capOrder(level.depth), capOrder(previous.depth)) << elo;
    EXPECT_GE(capOrder(level.nodes), capOrder(previous.nodes)) << elo;
    EXPECT_LE(level.spread, previous.spread) << elo;
    EXPECT_GE(level.lines, 1) << elo;
    EXPECT_LE(level.lines, MaxMultiPv) << elo;
    previous = level;
  }
  const StrengthLevel top = strengthLevel(MaxLimitedElo);
  EXPECT_EQ(top.depth, 0);
  EXPECT_EQ(top.nodes, 0);
  EXPECT_EQ(top.spread, 0);
  EXPECT_EQ(top.lines, 1);
  const StrengthLevel bottom = strengthLevel(MinLimitedElo);
  EXPECT_GE(bottom.depth, 1);
  EXPECT_LE(bottom.depth, 4);
  EXPECT_GT(bottom.nodes, 0);
  EXPECT_GE(bottom.spread, 100 * Cp);
  EXPECT_GT(bottom.lines, 1);
  // Out of range: the nearer end.
  EXPECT_EQ(strengthLevel(0).depth, bottom.depth);
  EXPECT_EQ(strengthLevel(99999).depth, 0);
}

SearchResult linesOf(std::initializer_list<int> scores) {
  SearchResult r{};
  int i = 0;
  for (int score : scores) {
    r.lines[i] = RootLine{Move{static_cast<uint8_t>(48 + i), static_cast<uint8_t>(40 + i), 255, 0}, score, 5};
    ++i;
  }
  r.lineCount = i;
  r.move = r.lines[0].move;
  r.score = r.lines[0].score;
  return r;
}

// How often each line is chosen in n draws from a fixed seed.
std::vector<int> tally(const SearchResult& r, const StrengthLevel& level, int n) {
  std::mt19937 random(12345);
  std::vector<int> counts(MaxMultiPv + 1, 0);
  for (int k = 0; k < n; ++k) {
    const int chosen = chooseLine(r, level, random);
    ++counts[chosen == 0 || (chosen > 0 && chosen < r.lineCount) ? chosen : MaxMultiPv];
  }
  return counts;
}

TEST(StrengthChoice, StaysInTheSpreadNearerIsLikelier) {
  const SearchResult r = linesOf({50 * Cp, 20 * Cp, -40 * Cp, -400 * Cp});
  StrengthLevel level = strengthLevel(MinLimitedElo);
  level.spread = 150 * Cp;
  const std::vector<int> counts = tally(r, level, 3000);
  EXPECT_EQ(counts[MaxMultiPv], 0);  // never outside the lines
  EXPECT_EQ(counts[3], 0);           // 4.50 pawns worse: beyond the spread
  EXPECT_GT(counts[1], 0);
  EXPECT_GT(counts[2], 0);
  EXPECT_GT(counts[0], counts[1]);
  EXPECT_GT(counts[1], counts[2]);
  // The same seed, the same choices.
  EXPECT_EQ(tally(r, level, 3000), counts);
  // A line the stopped iteration left from the one before is not chosen.
  SearchResult stopped = r;
  stopped.lines[1].depth = 4;
  const std::vector<int> fresh = tally(stopped, level, 3000);
  EXPECT_EQ(fresh[1], 0);
  EXPECT_GT(fresh[2], 0);
}

TEST(StrengthChoice, TheTopAndMatesPlayTheBest) {
  const SearchResult close = linesOf({10 * Cp, 9 * Cp, 8 * Cp, 7 * Cp});
  EXPECT_EQ(tally(close, strengthLevel(MaxLimitedElo), 200)[0], 200);
  // No lines (a single-line search): the best move.
  SearchResult single = close;
  single.lineCount = 0;
  EXPECT_EQ(tally(single, strengthLevel(MinLimitedElo), 200)[0], 200);

  StrengthLevel wide = strengthLevel(MinLimitedElo);
  wide.spread = 100000 * Cp;
  // A mate found is played, even when a slower mate is in the spread.
  const SearchResult mate = linesOf({MateInOneScore, -matedScore(3), 0});
  EXPECT_EQ(tally(mate, wide, 200)[0], 200);
  // A line that runs into a mate is never chosen while the best does not.
  const SearchResult threat = linesOf({0, -10 * Cp, matedScore(2)});
  const std::vector<int> counts = tally(threat, wide, 500);
  EXPECT_EQ(counts[2], 0);
  EXPECT_GT(counts[1], 0);
}

// The request keeps the caller's own limits where they are tighter.
TEST(StrengthChoice, LimitedRequestTakesTheTighterCaps) {
  StrengthLevel level;
  level.depth = 4;
  level.nodes = 20000;
  level.lines = 4;
  SearchRequest open;
  const SearchRequest a = limitedRequest(open, level);
  EXPECT_EQ(a.depth, 4);
  EXPECT_EQ(a.nodes, 20000);
  EXPECT_EQ(a.multiPv, 4);
  SearchRequest tight;
  tight.depth = 2;
  tight.nodes = 500;
  tight.multiPv = 6;
  const SearchRequest b = limitedRequest(tight, level);
  EXPECT_EQ(b.depth, 2);
  EXPECT_EQ(b.nodes, 500);
  EXPECT_EQ(b.multiPv, 6);
  const SearchRequest full = limitedRequest(tight, strengthLevel(MaxLimitedElo));
  EXPECT_EQ(full.depth, 2);
  EXPECT_EQ(full.nodes, 500);

  const Settings saved = settings;
  settings.LimitStrength = 1;
  SearchRequest analysis;
  analysis.kind = SearchKind::Analysis;
  EXPECT_FALSE(strengthLimited(analysis));
  EXPECT_TRUE(strengthLimited(SearchRequest{}));
  settings.LimitStrength = 0;
  EXPECT_FALSE(strengthLimited(SearchRequest{}));
  settings = saved;
}

// Limited games through the engine's search call: the move is one of the
// searched lines (the move the line shown leads with), different seeds choose
// differently at the bottom of the scale, a mate in one is always played, and
// the top of the scale plays the best line.
TEST(StrengthPlay, LimitedSearchesChooseAmongTheirLines) {
  using namespace searchtest;
  const Settings saved = settings;
  settings.LimitStrength = 1;
  settings.Elo = MinLimitedElo;
  settings.Threads = 1;
  const char* const middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8";
  auto limitedSearch = [](const char* fen, uint32_t seed, int depth = 0) {
    setUpPosition(fen);
    modernSearch.clearTable();
    game.strengthChoice.seed(seed);
    SearchRequest request;
    request.root = &board;
    request.budget = Unlimited;
    request.depth = depth;
    return runSearch(request);
  };
  std::set<uint32_t> played;
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    const SearchResult r = limitedSearch(middlegame, seed);
    ASSERT_GE(r.lineCount, 2);
    bool inLines = false;
    for (int k = 0; k < r.lineCount; ++k) inLines = inLines || r.lines[k].move == r.move;
    EXPECT_TRUE(inLines) << seed;
    EXPECT_TRUE(isLegalMove(board, r.move)) << seed;
    EXPECT_TRUE(searchThread.searcher.pv[0][0].move == r.move) << seed;
    if (!(r.move == r.lines[0].move)) {
      EXPECT_EQ(searchThread.searcher.pvLength[0], 1) << seed;
    }
    played.insert(r.move.raw());
  }
  EXPECT_GE(played.size(), 2u);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const SearchResult r = limitedSearch("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", seed);
    EXPECT_TRUE(r.move == findMove("a1a8")) << seed;
  }

  settings.Elo = MaxLimitedElo;
  const SearchResult top = limitedSearch(middlegame, 3, 6);
  settings.LimitStrength = 0;
  settings.style = SearchStyle::Modern;
  setUpPosition(middlegame);
  modernSearch.clearTable();
  SearchRequest request;
  request.root = &board;
  request.budget = Unlimited;
  request.depth = 6;
  EXPECT_TRUE(runSearch(request).move == top.move);
  settings = saved;
}

}  // namespace
