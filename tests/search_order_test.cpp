// The node's move order with the sort put off until a second move is wanted
// equals the order of the full sort, for lists with and without a sole best;
// the sort of the marked moves alone keeps their order in the full sort.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "search/internal.h"

TEST(SearchOrder, PutOffSortGivesTheFullSortOrder) {
  const auto thread = std::make_unique<SearchThread>();
  SearchThread& searchThread = *thread;
  std::mt19937 rng(31337);
  constexpr int First = 100;  // away from the start of the stack, as at a deeper ply
  int soleBests = 0;
  for (int round = 0; round < 4000; ++round) {
    const int count = 1 + static_cast<int>(rng() % 40);
    const int range = 1 + static_cast<int>(rng() % 60);  // small ranges give ties
    ScoredMove list[40];
    for (int i = 0; i < count; ++i) {
      list[i].move = Move{static_cast<uint8_t>(i), static_cast<uint8_t>(i), NoPromotion, 0};
      list[i].score = static_cast<int>(rng() % static_cast<unsigned>(range));
    }
    for (int i = 0; i < count; ++i) searchThread.moveStack[First + i] = list[i];
    searchThread.SortMoves(First, First + count - 1);
    Move expected[40];
    for (int i = 0; i < count; ++i) expected[i] = searchThread.moveStack[First + i].move;

    for (int i = 0; i < count; ++i) searchThread.moveStack[First + i] = list[i];
    NodeMoves moves(searchThread, First, First + count);
    for (int i = 0; i < count; ++i) ASSERT_EQ(moves.at(First + i), expected[i]) << "round " << round << " index " << i;

    int top = 0;
    for (int i = 1; i < count; ++i)
      if (list[i].score > list[top].score) top = i;
    int tied = 0;
    for (int i = 0; i < count; ++i) tied += list[i].score == list[top].score;
    soleBests += tied == 1;
  }
  EXPECT_GT(soleBests, 1000);
  EXPECT_LT(soleBests, 3900);
}

TEST(SearchOrder, PlayableSortKeepsTheFullSortOrderOfTheMarkedMoves) {
  const auto thread = std::make_unique<SearchThread>();
  SearchThread& searchThread = *thread;
  std::mt19937 rng(2718);
  constexpr int First = 200;
  for (int round = 0; round < 4000; ++round) {
    const int count = 1 + static_cast<int>(rng() % 60);
    const int range = 1 + static_cast<int>(rng() % 40);
    const unsigned odds = 1 + rng() % 6;  // one move in odds is marked
    ScoredMove list[60];
    uint8_t marks[60];
    for (int i = 0; i < count; ++i) {
      list[i].move = Move{static_cast<uint8_t>(i), static_cast<uint8_t>(i), NoPromotion, 0};
      list[i].score = static_cast<int>(rng() % static_cast<unsigned>(range));
      marks[i] = rng() % odds == 0 ? 1 : 0;
    }
    for (int i = 0; i < count; ++i) searchThread.moveStack[First + i] = list[i];
    searchThread.SortMoves(First, First + count - 1);
    std::vector<int> expected;
    for (int i = 0; i < count; ++i)
      if (marks[searchThread.moveStack[First + i].move.from])
        expected.push_back(searchThread.moveStack[First + i].move.from);

    for (int i = 0; i < count; ++i) {
      searchThread.moveStack[First + i] = list[i];
      searchThread.playableAt[First + i] = marks[i];
    }
    searchThread.SortPlayable(First, First + count - 1);
    std::vector<int> got;
    for (int i = 0; i < count; ++i) {
      // The marks travel with their moves.
      ASSERT_EQ(searchThread.playableAt[First + i], marks[searchThread.moveStack[First + i].move.from])
          << "round " << round;
      if (searchThread.playableAt[First + i]) got.push_back(searchThread.moveStack[First + i].move.from);
    }
    ASSERT_EQ(got, expected) << "round " << round;
  }
}
