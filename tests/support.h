// Helpers shared by the tests: captured standard output, counted words,
// moves by text, played game moves, the perft positions and random edited
// positions.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "game_board.h"

namespace testsupport {

// What fn writes to file descriptor 1 (where the output writers write),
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

// The blank-separated words of a line.
inline std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// How many times what occurs in text (overlapping occurrences too).
inline size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Makes the generated move of b written exactly as this protocol text
// ("e7e8n" for a promotion); false when b has none or it is illegal.
inline bool makeMoveText(Board& b, const std::string& text, UndoRecord& undo) {
  Move m;
  return findMove(b, text, m) && moveToProtocolText(m) == text && makeMove(b, m, undo);
}

// The generated move of the position with this text ("e7e8n" picks the
// promotion); a failure of the test when there is none.
inline Move moveOf(const std::string& text) {
  Move m;
  if (findMove(board, text, m)) return m;
  ADD_FAILURE() << "no move " << text << " in " << boardToFen(board);
  m.from = 255;
  return m;
}

// Finds, makes and records moves as played game moves; false at the first
// that is not a legal move.
inline bool playMoves(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    Move m;
    UndoRecord undo;
    if (!findMove(board, text, m) || !makeMove(board, m, undo)) return false;
    recordGameMove(board, m);
  }
  return true;
}

// The positions of tests/data/perft.epd with their leaf counts by depth.
struct PerftCase {
  std::string fen;
  std::vector<uint64_t> counts;  // counts[d - 1] at depth d
};

inline std::vector<PerftCase> perftCases() {
  std::vector<PerftCase> cases;
  std::ifstream in(std::string(KELVO_TEST_DATA) + "/perft.epd");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    PerftCase c;
    std::getline(fields, c.fen, ';');
    std::string depthField;
    while (std::getline(fields, depthField, ';')) {
      std::istringstream d(depthField);
      std::string tag;
      uint64_t nodes = 0;
      d >> tag >> nodes;
      c.counts.push_back(nodes);
    }
    cases.push_back(c);
  }
  return cases;
}

// Calls visit in every position of the legal move tree to the depth, the root
// first; a visit that returns false stops the descent below it.
template <class Fn>
void walkTree(int depth, Fn&& visit) {
  if (!visit() || depth == 0) return;
  ScoredMove moves[2 * MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, moves, count);
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    if (!makeMove(board, moves[i].move, undo)) continue;
    walkTree(depth - 1, visit);
    takeBack(board, moves[i].move, undo);
  }
}

inline int roll(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// Up to 39 random pieces put through the edit operations (kings may be missing
// or doubled), and a random side to move.
inline void randomEditedPosition(std::mt19937& rng) {
  auto r = [&rng](int n) { return roll(rng, n); };
  resetBoard(board);
  clearBoard(board);
  const int pieces = r(40);
  for (int i = 0; i < pieces; ++i) putPiece(board, r(6), r(64), r(2));
  board.sideToMove = r(2);
}

// Any position the edit commands can reach: pieces (or a flood of queens of
// one colour), castling rights, any en passant value, side to move.
inline void randomEditedPositionWithRights(std::mt19937& rng, bool queensOnly) {
  auto r = [&rng](int n) { return roll(rng, n); };
  resetBoard(board);
  clearBoard(board);
  const int pieces = queensOnly ? 16 + r(4) : r(40);
  const int floodColour = r(2);
  if (queensOnly) putPiece(board, King, r(64), floodColour);
  for (int i = 0; i < pieces; ++i) putPiece(board, queensOnly ? Queen : r(6), r(64), queensOnly ? floodColour : r(2));
  for (int i = r(6); i > 0; --i) changeCastleRight(board, r(9));
  const int epChoice = r(4);
  board.enPassantSquare = epChoice == 0 ? -1 : epChoice == 1 ? 16 + r(8) : epChoice == 2 ? 40 + r(8) : r(80) - 8;
  board.sideToMove = r(2);
}

}  // namespace testsupport
