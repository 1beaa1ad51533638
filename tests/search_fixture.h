// Helpers for the search tests: positions, game moves and captured stdout.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/message.h"
#include "engine/state.h"
#include "eval/eval.h"
#include "search/benchsearch.h"
#include "search/search.h"

namespace searchtest {

// What fn writes to file descriptor 1 (where ConsolePrint and RawPrint write),
// caught in a temp file; the test's own output is not caught.
template <class Fn>
std::string captureStdout(Fn&& fn) {
  std::FILE* file = std::tmpfile();
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(::fileno(file), 1);
  fn();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::string text;
  std::rewind(file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Engine state as the loop leaves it before a decision, on the given position.
inline void setUpPosition(const char* fen) {
  ASSERT_TRUE(loadFen(fen)) << fen;
  commandQueue.clear();
  PostMode = false;
  Pondering = false;
  PonderHit = false;
  searchAborted = false;
  EngineActive = true;
  MoveNumber = 1;
  searchLimits = SearchLimits{};
  for (int p = 0; p < MaxPly; ++p) moveStart[p] = moveEnd[p] = 0;
  ResetSearcher();
  evaluate(Complete);
  evaluate(Medium);
  evaluate(Fast);
  stats = SearchStats{};
  evalCounters = EvalCounters{};
}

// The generated move of the position with this text ("e7e8n" picks the promotion).
inline Move findMove(const std::string& text) {
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(list, count);
  for (int i = 0; i < count; ++i)
    if (moveToProtocolText(list[i].move) == text || (text.size() == 4 && moveToText(list[i].move) == text &&
                                                     list[i].move.promote == NoPromotion))
      return list[i].move;
  ADD_FAILURE() << "no move " << text;
  Move none;
  none.from = 255;
  return none;
}

// Plays and records moves as the game would.
inline void playGameMoves(const std::vector<std::string>& moves) {
  for (const std::string& text : moves) {
    UndoRecord undo;
    const Move m = findMove(text);
    ASSERT_TRUE(makeMove(m, undo)) << text;
    recordGameMove(m);
  }
}

constexpr int Unlimited = 1 << 30;

inline SearchResult searchToDepth(int depth) {
  SearchResult result{};
  ThinkToDepth(result, Unlimited, depth);
  return result;
}

}  // namespace searchtest
