// The tests' name for the game's board, which most fixtures set up and read,
// and a search of it by the engine's search thread.
#pragma once

#include <cstdint>

#include "engine/game.h"

inline Board& board = game.board;

// The engine's own-move search of the game board within budget
// (centiseconds), to depth (0: no limit).
inline SearchResult thinkOnBoard(int budget, int depth = 0) {
  SearchRequest request;
  request.root = &board;
  request.budget = budget;
  request.depth = depth;
  return searchThread.Think(request);
}
