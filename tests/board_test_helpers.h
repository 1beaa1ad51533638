// Small helpers shared by the board tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"

namespace boardtest {

inline int sq(const char* text) { return squareFromText(text); }

inline std::vector<ScoredMove> allMoves() {
  std::vector<ScoredMove> list(MaxMovesPerPosition);
  int count = 0;
  generateMoves(list.data(), count);
  list.resize(static_cast<size_t>(count));
  return list;
}

inline std::vector<ScoredMove> captureMoves() {
  std::vector<ScoredMove> list(MaxMovesPerPosition);
  int count = 0;
  generateCaptures(list.data(), count);
  list.resize(static_cast<size_t>(count));
  return list;
}

// The first generated move joining the two squares (promotion kind if given).
inline bool findMove(const char* text, Move& found, int promote = -1) {
  const int from = sq(text), to = sq(text + 2);
  for (const ScoredMove& m : allMoves())
    if (m.move.from == from && m.move.to == to && (promote < 0 || m.move.promote == promote)) {
      found = m.move;
      return true;
    }
  return false;
}

// Finds, makes and records a move as a played game move.
inline bool playMove(const char* text) {
  Move m;
  UndoRecord undo;
  if (!findMove(text, m) || !makeMove(m, undo)) return false;
  recordGameMove(m);
  return true;
}

inline std::vector<std::string> moveTexts(const std::vector<ScoredMove>& list) {
  std::vector<std::string> texts;
  for (const ScoredMove& m : list) texts.push_back(moveToProtocolText(m.move));
  return texts;
}

// The position part of the board that make and take back must restore.
struct Snapshot {
  std::vector<int> color, piece, pieceAr, index;
  int lightBegin, darkBegin, rangeEnd, side, castle, ep, fifty;
  bool operator==(const Snapshot&) const = default;
};

inline Snapshot snapshot() {
  Snapshot s;
  s.color.assign(board.color, board.color + 65);
  s.piece.assign(board.piece, board.piece + 65);
  s.pieceAr.assign(board.PieceAr, board.PieceAr + 32);
  s.index.assign(board.PieceArIndex, board.PieceArIndex + 65);
  s.lightBegin = board.lightBegin;
  s.darkBegin = board.darkBegin;
  s.rangeEnd = board.rangeEnd;
  s.side = board.sideToMove;
  s.castle = board.castleRights;
  s.ep = board.enPassantSquare;
  s.fifty = board.fiftyCounter;
  return s;
}

// Every board test starts from a fresh initial position with a clear history.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& row : board.historyTable)
      for (int& v : row) v = 0;
    resetBoard();
  }
};

}  // namespace boardtest
