// Small helpers shared by the board tests, on top of the shared test support.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "support.h"

namespace boardtest {

inline int sq(const char* text) { return squareFromText(text); }

inline std::vector<ScoredMove> allMoves() {
  std::vector<ScoredMove> list(MaxMovesPerPosition);
  int count = 0;
  generateMoves(board, list.data(), count);
  list.resize(static_cast<size_t>(count));
  return list;
}

inline std::vector<ScoredMove> captureMoves() {
  std::vector<ScoredMove> list(MaxMovesPerPosition);
  int count = 0;
  generateCaptures(board, list.data(), count);
  list.resize(static_cast<size_t>(count));
  return list;
}

// The first generated move joining the two squares (promotion kind if given).
inline bool findMove(const char* text, Move& found, int promote = -1) {
  return ::findMove(board, sq(text), sq(text + 2), promote < 0 ? AnyPromotion : promote, found);
}

// Finds, makes and records a move as a played game move.
inline bool playMove(const char* text) { return testsupport::playMoves({text}); }

inline std::vector<std::string> moveTexts(const std::vector<ScoredMove>& list) {
  std::vector<std::string> texts;
  for (const ScoredMove& m : list) texts.push_back(moveToProtocolText(m.move));
  return texts;
}

// The position part of the board that make and take back must restore.
using Snapshot = Position;
inline Snapshot snapshot() { return board; }

// Every board test starts from a fresh initial position with a clear history.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override { resetBoard(board); }
};

}  // namespace boardtest
