// The evaluation's signature: a hash of evaluate in every stage and game
// stage over the perft trees and random edited positions. Any change of a
// single value anywhere changes the hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "base/settings.h"
#include "board/board.h"
#include "game_board.h"
#include "eval/eval.h"
#include "support.h"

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
      searchThread.evaluator.gameStage = g;
      sig.add(searchThread.evaluator.evaluate(board, stage));
    }
}

void addTree(int depth, Signature& sig) {
  testsupport::walkTree(depth, [&sig] {
    addPosition(sig);
    return true;
  });
}

}  // namespace

TEST(EvalSignature, PerftTreesAndEditedPositions) {
  const int savedStage = searchThread.evaluator.gameStage;
  Signature sig;
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen));
    addTree(2, sig);
  }
  std::mt19937 rng(4242);
  for (int n = 0; n < 400; ++n) {
    testsupport::randomEditedPosition(rng);
    addTree(1, sig);
  }
  searchThread.evaluator.gameStage = savedStage;
  resetBoard(board);
  EXPECT_GT(sig.values, 100000);
  EXPECT_EQ(sig.hash, 14230188346563969571ull) << "values " << sig.values;
}

// The pass reads the pieces by kind from the squares when the lists match
// them, else walks the lists: both give every term alike (the pawn structure
// table included, which the repeated trees read back).
TEST(EvalSignature, PassBySquaresEqualsPassByLists) {
  const int savedStage = searchThread.evaluator.gameStage;
  long compared = 0;
  auto compare = [&compared] {
    for (int stage = Complete; stage <= Fast; ++stage)
      for (int g = Opening; g <= LateEnding; ++g) {
        searchThread.evaluator.gameStage = g;
        const int64_t bySquares = searchThread.evaluator.evaluateSum(board, stage);
        const EvalTerms terms = searchThread.evaluator.evalTerms;
        const int listed[2] = {board.allListed[Light], board.allListed[Dark]};
        board.allListed[Light] = 0;
        const int64_t byLists = searchThread.evaluator.evaluateSum(board, stage);
        board.allListed[Light] = listed[Light];
        EXPECT_EQ(bySquares, byLists) << boardToFen(board) << " stage " << stage << " game stage " << g;
        EXPECT_EQ(std::memcmp(&terms, &searchThread.evaluator.evalTerms, sizeof terms), 0)
            << boardToFen(board) << " stage " << stage;
        ++compared;
      }
    return true;
  };
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen));
    testsupport::walkTree(2, compare);
    testsupport::walkTree(1, compare);
  }
  std::mt19937 rng(977);
  for (int n = 0; n < 300; ++n) {
    testsupport::randomEditedPosition(rng);
    testsupport::walkTree(1, compare);
  }
  searchThread.evaluator.gameStage = savedStage;
  resetBoard(board);
  EXPECT_GT(compared, 100000);
}

// A repeated evaluation returns the recorded value and leaves the counters and
// the piece material as a fresh evaluation of the recorded position would.
TEST(EvalSignature, RepeatedEvaluationActsLikeAFreshOne) {
  ASSERT_TRUE(loadFen(board, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"));
  for (int stage = Complete; stage <= Fast; ++stage) {
    EvalRecord record;
    const int value = searchThread.evaluator.evaluate(board, stage, record);
    const EvalCounters afterFirst = searchThread.evaluator.evalCounters;
    const int material[2] = {searchThread.evaluator.evalTerms.lastPieceMaterial[Light],
                             searchThread.evaluator.evalTerms.lastPieceMaterial[Dark]};
    searchThread.evaluator.evaluate(board, stage);
    const EvalCounters afterFresh = searchThread.evaluator.evalCounters;

    ASSERT_TRUE(loadFen(board, "6k1/5p2/6p1/3p3p/2pP3P/2P2PK1/8/8 w - - 0 1"));
    searchThread.evaluator.evaluate(board, Fast);
    ASSERT_TRUE(loadFen(board, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"));
    const EvalCounters beforeRepeat = searchThread.evaluator.evalCounters;
    EXPECT_EQ(searchThread.evaluator.repeatEvaluation(record), value);
    EXPECT_EQ(searchThread.evaluator.evalCounters.Evals - beforeRepeat.Evals, afterFresh.Evals - afterFirst.Evals);
    EXPECT_EQ(searchThread.evaluator.evalCounters.Complete - beforeRepeat.Complete,
              afterFresh.Complete - afterFirst.Complete);
    EXPECT_EQ(searchThread.evaluator.evalCounters.Medium - beforeRepeat.Medium, afterFresh.Medium - afterFirst.Medium);
    EXPECT_EQ(searchThread.evaluator.evalCounters.Fast - beforeRepeat.Fast, afterFresh.Fast - afterFirst.Fast);
    EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[Light], material[Light]);
    EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[Dark], material[Dark]);
  }
  resetBoard(board);
}

namespace {

// Checks every evaluation for the search in the tree against a fresh one:
// value, counters and the piece material left behind.
void checkSearchTable(int depth, int& checked) {
  testsupport::walkTree(depth, [&checked] {
    for (int stage = Complete; stage <= Fast; ++stage) {
      const int fresh = searchThread.evaluator.evaluate(board, stage);
      const int material[2] = {searchThread.evaluator.evalTerms.lastPieceMaterial[Light],
                               searchThread.evaluator.evalTerms.lastPieceMaterial[Dark]};
      const EvalCounters before = searchThread.evaluator.evalCounters;
      EXPECT_EQ(searchThread.evaluator.evaluateInSearch(board, stage), fresh)
          << boardToFen(board) << " stage " << stage;
      EXPECT_EQ(searchThread.evaluator.evalCounters.Evals - before.Evals, 1);
      EXPECT_EQ(searchThread.evaluator.evalCounters.Complete - before.Complete, stage == Complete ? 1 : 0);
      EXPECT_EQ(searchThread.evaluator.evalCounters.Fast - before.Fast, stage == Fast ? 1 : 0);
      EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[Light], material[Light]);
      EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[Dark], material[Dark]);
      ++checked;
    }
    return true;
  });
}

}  // namespace

// The search's table of evaluations gives what evaluate gives, also after a
// weight or the game stage changes between two looks at the same positions.
TEST(EvalSignature, SearchTableActsLikeAFreshEvaluation) {
  const Settings savedSettings = settings;
  const int savedStage = searchThread.evaluator.gameStage;
  int checked = 0;
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
    ASSERT_TRUE(loadFen(board, fen));
    searchThread.evaluator.gameStage = Middlegame;
    searchThread.evaluator.computeGameStage(board);
    checkSearchTable(2, checked);  // the second walk reads the table
    checkSearchTable(2, checked);
    settings.KnightMobFactorS += 2;
    settings.PosPawnFactorS += 1;
    settingsChanged();
    checkSearchTable(1, checked);
    searchThread.evaluator.gameStage = searchThread.evaluator.gameStage == LateEnding ? Opening : LateEnding;
    checkSearchTable(1, checked);
    settings = savedSettings;
    settingsChanged();
  }
  searchThread.evaluator.gameStage = savedStage;
  resetBoard(board);
  EXPECT_GT(checked, 10000);
}

// A table of one entry, or of eight (a helper thread's is small too), serves
// as the full one does: positions sharing an entry never take each other's value.
TEST(EvalSignature, SmallSearchTableActsLikeAFreshEvaluation) {
  ASSERT_TRUE(loadFen(board, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
  for (int bits : {0, 3}) {
    auto small = std::make_unique<Evaluator>(bits);
    small->evaluate(board, Complete);
    small->computeGameStage(board);
    testsupport::walkTree(2, [&] {
      for (int stage = Complete; stage <= Fast; ++stage) {
        const int fresh = small->evaluate(board, stage);
        // Stored, then read back.
        EXPECT_EQ(small->evaluateInSearch(board, stage), fresh) << boardToFen(board) << " stage " << stage;
        EXPECT_EQ(small->evaluateInSearch(board, stage), fresh) << boardToFen(board) << " stage " << stage;
      }
      return true;
    });
  }
  resetBoard(board);
}
