// Fixed-depth searches of fixed positions: the search's node-count signature.
#pragma once

#include <cstdint>

#include "search/search.h"

struct BenchPosition {
  const char* name;
  const char* fen;
  int depth;
};

extern const BenchPosition BenchPositions[];
extern const int BenchPositionCount;

// Loads the position, resets what the engine loop resets before a decision and
// searches it to the given nominal depth with an unlimited budget. Returns the
// node count, or -1 when the position does not load.
int64_t benchSearch(const char* fen, int depth, SearchResult& result);
