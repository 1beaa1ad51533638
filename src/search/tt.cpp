// The position table's entries: packing, replacement and the fill estimate.
#include "search/tt.h"

#include <algorithm>
#include <climits>
#include <new>
#include <thread>
#include <vector>

namespace {

// The data word, lowest bits first: move 16, score 20 (two's complement),
// depth 8 (two's complement), bound 2, generation 6; 12 bits spare.
constexpr int ScoreShift = 16, DepthShift = 36, BoundShift = 44, GenerationShift = 46;
constexpr int ScoreBits = 20;
constexpr int MaxTableScore = (1 << (ScoreBits - 1)) - 1;

constexpr uint64_t field(uint64_t word, int shift, int bits) { return (word >> shift) & ((uint64_t{1} << bits) - 1); }

constexpr int signedField(uint64_t word, int shift, int bits) {
  const int v = static_cast<int>(field(word, shift, bits));
  return v >= (1 << (bits - 1)) ? v - (1 << bits) : v;
}

constexpr uint64_t packData(uint16_t move, int score, int depth, TableBound bound, unsigned generation) {
  score = std::clamp(score, -MaxTableScore, MaxTableScore);
  depth = std::clamp(depth, -128, 127);
  return uint64_t{move} | (static_cast<uint64_t>(score) & ((uint64_t{1} << ScoreBits) - 1)) << ScoreShift |
         (static_cast<uint64_t>(depth) & 0xFF) << DepthShift | uint64_t{bound} << BoundShift |
         uint64_t{generation} << GenerationShift;
}

constexpr uint16_t moveOf(uint64_t data) { return static_cast<uint16_t>(data & 0xFFFF); }
constexpr int depthOf(uint64_t data) { return signedField(data, DepthShift, 8); }
constexpr TableBound boundOf(uint64_t data) { return static_cast<TableBound>(field(data, BoundShift, 2)); }
constexpr unsigned generationOf(uint64_t data) { return static_cast<unsigned>(field(data, GenerationShift, 6)); }

}  // namespace

PositionTable::PositionTable() : PositionTable(DefaultMegabytes) {}

PositionTable::PositionTable(int megabytes) { resize(megabytes); }

int PositionTable::resize(int megabytes) {
  int size = std::clamp(megabytes, MinMegabytes, MaxMegabytes);
  buckets_.reset();
  for (;; size /= 2) {
    const uint64_t count = (uint64_t{static_cast<unsigned>(size)} << 20) / sizeof(Bucket);
    // Value-initialised: every word starts at 0, an empty entry.
    buckets_.reset(new (std::nothrow) Bucket[count]());
    if (buckets_ || size == MinMegabytes) {
      bucketCount_ = buckets_ ? count : 0;
      break;
    }
  }
  megabytes_ = buckets_ ? size : 0;
  generation_ = 0;
  return megabytes_;
}

void PositionTable::clear(int threads) {
  const uint64_t parts = static_cast<uint64_t>(std::clamp(threads, 1, 256));
  auto clearRange = [this](uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i)
      for (Entry& e : buckets_[i].entries) {
        e.check.store(0, std::memory_order_relaxed);
        e.data.store(0, std::memory_order_relaxed);
      }
  };
  if (parts == 1) {
    clearRange(0, bucketCount_);
  } else {
    std::vector<std::thread> workers;
    for (uint64_t p = 0; p < parts; ++p)
      workers.emplace_back(clearRange, bucketCount_ * p / parts, bucketCount_ * (p + 1) / parts);
    for (std::thread& t : workers) t.join();
  }
  generation_ = 0;
}

bool PositionTable::probe(uint64_t key, TableHit& hit) const {
  if (bucketCount_ == 0) return false;
  const Bucket& b = buckets_[bucketIndex(key)];
  for (const Entry& e : b.entries) {
    const uint64_t data = e.data.load(std::memory_order_relaxed);
    const uint64_t check = e.check.load(std::memory_order_relaxed);
    if ((check ^ data) != key || boundOf(data) == NoBound) continue;
    hit.move = moveOf(data);
    hit.score = signedField(data, ScoreShift, ScoreBits);
    hit.depth = depthOf(data);
    hit.bound = boundOf(data);
    return true;
  }
  return false;
}

void PositionTable::store(uint64_t key, Move m, int score, int depth, TableBound bound) {
  store(key, packMove(m), score, depth, bound);
}

void PositionTable::store(uint64_t key, uint16_t move, int score, int depth, TableBound bound) {
  if (bucketCount_ == 0 || bound == NoBound) return;
  Bucket& b = buckets_[bucketIndex(key)];
  Entry* target = nullptr;
  int leastWorth = INT_MAX;
  for (Entry& e : b.entries) {
    const uint64_t data = e.data.load(std::memory_order_relaxed);
    const uint64_t check = e.check.load(std::memory_order_relaxed);
    if (boundOf(data) != NoBound && (check ^ data) == key) {
      // The same position: keep its move when none is given, and a deeper
      // result of this search over an inexact shallower one.
      if (move == 0) move = moveOf(data);
      if (bound != ExactBound && generationOf(data) == generation_ && depth < depthOf(data)) {
        if (moveOf(data) == 0 && move != 0) write(e, key, (data & ~uint64_t{0xFFFF}) | move);
        return;
      }
      target = &e;
      break;
    }
    const int age = static_cast<int>((generation_ - generationOf(data)) & GenerationMask);
    const int worth = boundOf(data) == NoBound ? INT_MIN : depthOf(data) - AgeDepth * age;
    if (worth < leastWorth) {
      leastWorth = worth;
      target = &e;
    }
  }
  write(*target, key, packData(move, score, depth, bound, generation_));
}

void PositionTable::write(Entry& e, uint64_t key, uint64_t data) {
  e.data.store(data, std::memory_order_relaxed);
  e.check.store(key ^ data, std::memory_order_relaxed);
}

int PositionTable::hashfull() const {
  constexpr uint64_t SampleBuckets = 1000 / EntriesPerBucket;
  const uint64_t sampled = std::min<uint64_t>(SampleBuckets, bucketCount_);
  if (sampled == 0) return 0;
  int used = 0;
  for (uint64_t i = 0; i < sampled; ++i)
    for (const Entry& e : buckets_[i].entries) {
      const uint64_t data = e.data.load(std::memory_order_relaxed);
      used += boundOf(data) != NoBound && generationOf(data) == generation_;
    }
  return static_cast<int>(used * 1000 / (sampled * EntriesPerBucket));
}
