// The evaluation's signature: a hash of evaluate() in every stage and game
// stage over the perft trees and random edited positions. Any change of a
// single value anywhere changes the hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "board/board.h"
#include "eval/eval.h"

namespace {

struct Signature {
  uint64_t hash = 1469598103934665603ull;
  long values = 0;

  void add(int value) {
    hash = (hash ^ static_cast<uint32_t>(value)) * 1099511628211ull;
    ++values;
  }
};

void addPosition(Signature& sig) {
  for (int stage = Complete; stage <= Fast; ++stage)
    for (int g = Opening; g <= LateEnding; ++g) {
      gameStage = g;
      sig.add(evaluate(stage));
    }
}

void addTree(int depth, Signature& sig) {
  addPosition(sig);
  if (depth == 0) return;
  ScoredMove moves[2 * MaxMovesPerPosition];
  int count = 0;
  generateMoves(moves, count);
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    if (!makeMove(moves[i].move, undo)) continue;
    addTree(depth - 1, sig);
    takeBack(moves[i].move, undo);
  }
}

}  // namespace

TEST(EvalSignature, PerftTreesAndEditedPositions) {
  const int savedStage = gameStage;
  Signature sig;
  std::ifstream in(std::string(KELVO_TEST_DATA) + "/perft.epd");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ASSERT_TRUE(loadFen(line.substr(0, line.find(';'))));
    addTree(2, sig);
  }
  std::mt19937 rng(4242);
  auto roll = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int n = 0; n < 400; ++n) {
    resetBoard();
    clearBoard();
    const int pieces = roll(40);
    for (int i = 0; i < pieces; ++i) putPiece(roll(6), roll(64), roll(2));
    board.sideToMove = roll(2);
    addTree(1, sig);
  }
  gameStage = savedStage;
  resetBoard();
  EXPECT_GT(sig.values, 100000);
  EXPECT_EQ(sig.hash, 14230188346563969571ull) << "values " << sig.values;
}
