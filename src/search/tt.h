// The position table: search results by position key, shared by the threads
// of one search. One array of 64-byte buckets of four entries; each entry is
// two words, the data and the key xor the data, both atomic, so a thread
// reading an entry that another thread is writing rejects the mixed words.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/score.h"
#include "board/board.h"

enum TableBound : uint8_t { NoBound = 0, UpperBound = 1, LowerBound = 2, ExactBound = 3 };

// Mate scores as the search counts them (base/score.h). A score within
// MaxTableMatePlies plies of mate is a mate score for the table, which keeps
// it relative to the node.
constexpr int MaxTableMatePlies = 64;
constexpr int TableMateBound = MateAtPly0 - MaxTableMatePlies * MatePlyStep;

// A score at a node of the given ply as the table keeps it (mates counted
// from the node), and back.
constexpr int scoreToTable(int score, int ply) {
  return score >= TableMateBound ? score + ply * MatePlyStep : score <= -TableMateBound ? score - ply * MatePlyStep : score;
}
constexpr int scoreFromTable(int score, int ply) {
  return score >= TableMateBound ? score - ply * MatePlyStep : score <= -TableMateBound ? score + ply * MatePlyStep : score;
}

// A move in 16 bits: from, to and the promotion kind (0 none); 0 is no move.
// The search finds the generated move it names (a key can be shared by
// another position, so a table move is never made unchecked).
constexpr uint16_t packMove(Move m) {
  return static_cast<uint16_t>(m.from | m.to << 6 | ((m.bits & Promotion) ? (m.promote & 7) : 0) << 12);
}
constexpr bool samePackedMove(uint16_t code, Move m) { return code != 0 && code == packMove(m); }

struct TableHit {
  uint16_t move = 0;  // packMove form, 0 for none
  int score = 0;      // table form: scoreFromTable gives the node's score
  int depth = 0;
  TableBound bound = NoBound;
};

class PositionTable {
 public:
  static constexpr int MinMegabytes = 1;
  static constexpr int MaxMegabytes = 4096;
  static constexpr int DefaultMegabytes = 16;

  PositionTable();
  explicit PositionTable(int megabytes);

  // Allocates the table anew (cleared) with the size clamped to 1..4096 MB;
  // when the memory is not there, halves the size until it is. Returns the
  // size taken. Not during a search.
  int resize(int megabytes);
  int megabytes() const { return megabytes_; }
  // Empties every entry, split over the given number of threads. Not during a search.
  void clear(int threads = 1);
  // Starts a search: entries stored from now on are of a new generation, and
  // older ones give way first.
  void newSearch() { generation_ = (generation_ + 1) & GenerationMask; }

  // The entry of the key, when the table holds one (stored by any thread).
  bool probe(uint64_t key, TableHit& hit) const;
  // Stores a result (score in table form). An entry of the same key keeps
  // its move when m is none and keeps a deeper result of this search unless
  // the new one is exact; otherwise the entry of least worth in the bucket
  // gives way: an empty one, else the shallowest, each search of age
  // counting as AgeDepth plies less.
  void store(uint64_t key, Move m, int score, int depth, TableBound bound);
  void store(uint64_t key, uint16_t move, int score, int depth, TableBound bound);
  // Starts loading the key's bucket.
  void prefetch(uint64_t key) const { __builtin_prefetch(&buckets_[bucketIndex(key)]); }
  // Entries of this generation per thousand, sampled over the first thousand entries.
  int hashfull() const;

  // The bucket a key falls into (the high bits of key times the bucket count).
  uint64_t bucketIndex(uint64_t key) const {
    return static_cast<uint64_t>((static_cast<unsigned __int128>(key) * bucketCount_) >> 64);
  }
  uint64_t bucketCount() const { return bucketCount_; }

  static constexpr int EntriesPerBucket = 4;
  static constexpr int AgeDepth = 4;

 private:
  struct Entry {
    std::atomic<uint64_t> check;  // key xor data
    std::atomic<uint64_t> data;
  };
  struct alignas(64) Bucket {
    Entry entries[EntriesPerBucket];
  };
  static_assert(sizeof(Bucket) == 64);

  static constexpr unsigned GenerationMask = 63;

  static void write(Entry& e, uint64_t key, uint64_t data);

  std::unique_ptr<Bucket[]> buckets_;
  uint64_t bucketCount_ = 0;
  int megabytes_ = 0;
  unsigned generation_ = 0;
};
