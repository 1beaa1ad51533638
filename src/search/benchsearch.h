// Fixed-depth searches of fixed positions: the search's node-count signature.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/search.h"

struct BenchPosition {
  std::string fen;
  int depth;
  std::string name;
};

// The positions of bench/positions.epd, built into the program.
const std::vector<BenchPosition>& benchPositions();

// Sets the position up as a new game on the thread's board, prepares the
// decision as the engine loop does before its own move and searches it to the
// given nominal depth with an unlimited budget. Returns the node count, or -1
// when the position does not load.
int64_t benchSearch(SearchThread& thread, const std::string& fen, int depth, SearchResult& result);

// One bench run on the thread: every position to its depth plus the adjustment (at least 1),
// with the poll interval of a typical calibration. onPosition (may be null)
// gets each position's line ("1 start  depth 7  nodes ...") as it is done.
struct BenchTotals {
  bool loaded = true;  // false: a position did not load (its line says which)
  int64_t nodes = 0;
  int64_t milliseconds = 0;
};
BenchTotals runBench(SearchThread& thread, int depthAdjustment, void (*onPosition)(const std::string& line));
