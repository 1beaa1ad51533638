// Helpers for the search tests: positions, game moves and captured stdout.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/state.h"
#include "eval/eval.h"
#include "search/benchsearch.h"
#include "search/search.h"
#include "support.h"

namespace searchtest {

using testsupport::captureStdout;

// Engine state as the loop leaves it before a decision, on the given position.
inline void setUpPosition(const char* fen) {
  ASSERT_TRUE(loadFen(board, fen)) << fen;
  commandQueue.clear();
  searchThread.PostMode = false;
  searchThread.Pondering = false;
  searchThread.PonderHit = false;
  searchThread.searchAborted = false;
  EngineActive = true;
  MoveNumber = 1;
  searchThread.searchLimits = SearchLimits{};
  for (int p = 0; p < MaxPly; ++p) searchThread.moveStart[p] = searchThread.moveEnd[p] = 0;
  searchThread.ResetSearcher(board);
  searchThread.prepareDecision();
  searchThread.evaluateRoot(board);
  copyBoard(searchThread.board, board);  // the root of calls made straight into the search
}

// The generated move of the position with this text ("e7e8n" picks the promotion).
inline Move findMove(const std::string& text) { return testsupport::moveOf(text); }

// Plays and records moves as the game would.
inline void playGameMoves(const std::vector<std::string>& moves) { ASSERT_TRUE(testsupport::playMoves(moves)); }

constexpr int Unlimited = 1 << 30;

inline SearchResult searchToDepth(int depth) {
  SearchResult result{};
  searchThread.ThinkToDepth(board, result, Unlimited, depth);
  return result;
}

}  // namespace searchtest
