// The position table: entries kept and found, mate scores relative to the
// node, replacement by depth and age, the fill estimate, and threads
// writing and reading at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "search/tt.h"

namespace {

Move moveFromTo(int from, int to) { return Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), NoPromotion, 0}; }

// Keys that fall into the same bucket as the first, each new.
std::vector<uint64_t> keysOfOneBucket(const PositionTable& table, int count, uint64_t seed) {
  std::vector<uint64_t> keys;
  uint64_t x = seed;
  const uint64_t first = table.bucketIndex(seed);
  while (static_cast<int>(keys.size()) < count) {
    if (table.bucketIndex(x) == first) keys.push_back(x);
    x += 0x9E3779B97F4A7C15ull >> 20;  // steps small against the key range: the same bucket now and then
  }
  return keys;
}

bool holds(const PositionTable& table, uint64_t key) {
  TableHit hit;
  return table.probe(key, hit);
}

}  // namespace

TEST(SearchTable, StoresAndFindsEveryField) {
  PositionTable table(1);
  const Move promotion{12, 4, Knight, static_cast<uint8_t>(PawnMove | Promotion)};
  struct Case {
    uint64_t key;
    Move move;
    int score, depth;
    TableBound bound;
  };
  const Case cases[] = {
      {0x0123456789ABCDEFull, moveFromTo(52, 36), -3456, 7, LowerBound},
      {0xFEDCBA9876543210ull, promotion, 101 * 1024 + 100 * 1024, 127, ExactBound},
      {0x1111222233334444ull, Move{}, -(101 + 100) * 1024, -2, UpperBound},
  };
  for (const Case& c : cases) table.store(c.key, c.move, c.score, c.depth, c.bound);
  for (const Case& c : cases) {
    TableHit hit;
    ASSERT_TRUE(table.probe(c.key, hit));
    EXPECT_EQ(hit.move, packMove(c.move));
    EXPECT_EQ(hit.score, c.score);
    EXPECT_EQ(hit.depth, c.depth);
    EXPECT_EQ(hit.bound, c.bound);
  }
  EXPECT_TRUE(samePackedMove(packMove(promotion), promotion));
  EXPECT_FALSE(samePackedMove(packMove(promotion), Move{12, 4, Queen, static_cast<uint8_t>(PawnMove | Promotion)}));
  EXPECT_FALSE(samePackedMove(0, Move{}));
  EXPECT_FALSE(holds(table, 0x0123456789ABCDEFull ^ 1));
  table.clear();
  EXPECT_FALSE(holds(table, 0x0123456789ABCDEFull));
}

TEST(SearchTable, MateScoresAreKeptRelativeToTheNode) {
  // At ply 5 the side to move mates at ply 8: 3 plies from the node.
  const int mating = -(8 - 101) * 1024;
  const int stored = scoreToTable(mating, 5);
  EXPECT_EQ(stored, (101 - 3) * 1024);
  EXPECT_EQ(scoreFromTable(stored, 9), -(12 - 101) * 1024);  // the same mate read at ply 9 ends at ply 12
  EXPECT_EQ(scoreFromTable(scoreToTable(-mating, 5), 9), (12 - 101) * 1024);
  for (int score : {0, 5000, -5000, TableMateBound - 1, -(TableMateBound - 1)})
    EXPECT_EQ(scoreToTable(score, 20), score);
  for (int ply = 0; ply < 128; ++ply)
    for (int score : {mating, -mating, TableMateBound, -TableMateBound})
      EXPECT_EQ(scoreFromTable(scoreToTable(score, ply), ply), score);
}

TEST(SearchTable, DeeperAndNewerEntriesStay) {
  PositionTable table(1);
  const std::vector<uint64_t> keys = keysOfOneBucket(table, 10, 0x5555AAAA5555AAAAull);
  // A full bucket gives way with its shallowest entry.
  for (int i = 0; i < 4; ++i) table.store(keys[i], moveFromTo(8, 16 + i), 0, 10 + i, ExactBound);
  table.store(keys[4], moveFromTo(8, 24), 0, 5, ExactBound);
  EXPECT_FALSE(holds(table, keys[0]));
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(holds(table, keys[i])) << i;
  // A new search's entries first push out the deep entries of searches long past.
  for (int i = 0; i < 6; ++i) table.newSearch();
  for (int i = 5; i < 9; ++i) table.store(keys[i], moveFromTo(8, 16), 0, 1, LowerBound);
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(holds(table, keys[i])) << i;
  for (int i = 5; i < 9; ++i) EXPECT_TRUE(holds(table, keys[i])) << i;
  // One search old, a deep entry is still worth more than a shallow new one.
  table.store(keys[0], moveFromTo(8, 16), 0, 20, ExactBound);
  table.newSearch();
  table.store(keys[9], moveFromTo(8, 16), 0, 2, ExactBound);
  EXPECT_TRUE(holds(table, keys[0]));
  EXPECT_TRUE(holds(table, keys[9]));
}

TEST(SearchTable, TheSamePositionKeepsItsMoveAndItsDeeperResult) {
  PositionTable table(1);
  const uint64_t key = 0xABCDEF0123456789ull;
  TableHit hit;
  table.store(key, moveFromTo(52, 36), 100, 8, LowerBound);
  table.store(key, Move{}, 200, 9, UpperBound);  // no move: the old one stays
  ASSERT_TRUE(table.probe(key, hit));
  EXPECT_EQ(hit.move, packMove(moveFromTo(52, 36)));
  EXPECT_EQ(hit.score, 200);
  table.store(key, moveFromTo(51, 35), 300, 4, LowerBound);  // shallower, inexact: the deeper result stays
  ASSERT_TRUE(table.probe(key, hit));
  EXPECT_EQ(hit.depth, 9);
  EXPECT_EQ(hit.score, 200);
  table.store(key, moveFromTo(51, 35), 400, 3, ExactBound);  // exact: replaces
  ASSERT_TRUE(table.probe(key, hit));
  EXPECT_EQ(hit.depth, 3);
  EXPECT_EQ(hit.move, packMove(moveFromTo(51, 35)));
  table.newSearch();
  table.store(key, Move{}, 500, 1, UpperBound);  // a later search's result replaces an older one
  ASSERT_TRUE(table.probe(key, hit));
  EXPECT_EQ(hit.score, 500);
  EXPECT_EQ(hit.move, packMove(moveFromTo(51, 35)));
}

TEST(SearchTable, SizeAndFillEstimate) {
  PositionTable table(0);
  EXPECT_EQ(table.megabytes(), 1);
  EXPECT_EQ(table.bucketCount(), (uint64_t{1} << 20) / 64);
  EXPECT_EQ(table.resize(2), 2);
  EXPECT_EQ(table.bucketCount(), (uint64_t{2} << 20) / 64);
  EXPECT_EQ(table.hashfull(), 0);
  // All four entries of every other bucket of the sampled ones: half full.
  for (uint64_t i = 0; i < 1000 / PositionTable::EntriesPerBucket; i += 2) {
    const uint64_t first = static_cast<uint64_t>((static_cast<unsigned __int128>(i) << 64) / table.bucketCount()) + 1;
    for (uint64_t j = 0; j < PositionTable::EntriesPerBucket; ++j) {
      ASSERT_EQ(table.bucketIndex(first + j), i);
      table.store(first + j, Move{}, 0, 1, ExactBound);
    }
  }
  EXPECT_EQ(table.hashfull(), 500);
  table.newSearch();
  EXPECT_EQ(table.hashfull(), 0);  // only this search's entries count
  table.store(1, Move{}, 0, 1, ExactBound);
  EXPECT_TRUE(holds(table, 1));
  table.clear(3);
  EXPECT_FALSE(holds(table, 1));
  EXPECT_FALSE(holds(table, static_cast<uint64_t>((static_cast<unsigned __int128>(2) << 64) / table.bucketCount()) + 1));
}

// Threads store and probe the same few buckets at once; every entry found
// carries the data its own key was stored with, never another's.
TEST(SearchTable, ThreadsNeverReadAnotherPositionsData) {
  PositionTable table(1);
  const std::vector<uint64_t> keys = keysOfOneBucket(table, 16, 0x0F0F0F0F0F0F0F0Full);
  auto scoreFor = [](uint64_t key) { return static_cast<int>(key % 200001) - 100000; };
  auto depthFor = [](uint64_t key) { return static_cast<int>(key >> 58); };
  std::atomic<int> wrong{0};
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      uint64_t x = static_cast<uint64_t>(t) + 1;
      for (int i = 0; i < 200'000; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t key = keys[(x >> 33) % keys.size()];
        if (x >> 63) {
          table.store(key, moveFromTo(static_cast<int>(key & 63), static_cast<int>(key >> 6 & 63)), scoreFor(key),
                      depthFor(key), ExactBound);
        } else {
          TableHit hit;
          if (!table.probe(key, hit)) continue;
          ++found;
          if (hit.score != scoreFor(key) || hit.depth != depthFor(key) ||
              hit.move != packMove(moveFromTo(static_cast<int>(key & 63), static_cast<int>(key >> 6 & 63))))
            ++wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(found.load(), 1000);
}
