// Shared fixture of the evaluation tests: settings and game stage restored after
// each test, positions loaded from FEN and evaluated once.
#pragma once

#include <gtest/gtest.h>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "eval/eval.h"
#include "base/settings.h"

namespace evaltest {

class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings = settings;
    savedStage = searchThread.evaluator.gameStage;
    resetBoard(board);
  }
  void TearDown() override {
    settings = savedSettings;
    searchThread.evaluator.gameStage = savedStage;
  }
  // Loads the position and runs one evaluation of the stage.
  void run(const char* fen, int stage, int game) {
    ASSERT_TRUE(loadFen(board, fen)) << fen;
    searchThread.evaluator.gameStage = game;
    searchThread.evaluator.evaluate(board, stage);
  }
  void run(const char* fen, int game) { run(fen, Complete, game); }
  Settings savedSettings;
  int savedStage = Opening;
};

// One term value of one side in a position and game stage.
struct SideCase {
  const char* fen;
  int gameStage;
  int side;
  int expected;
};

}  // namespace evaltest
