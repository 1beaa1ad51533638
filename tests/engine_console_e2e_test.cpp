// The console through the real program: a move in standard notation as a
// ponder hit, shown with the board.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/san.h"
#include "kelvo_process.h"
#include "support.h"

namespace {

// The real program: a move in standard notation that Kelvo predicted while
// pondering is a ponder hit, and both moves are shown with the board.
TEST(ConsoleEndToEnd, StandardNotationPonderHitShownWithTheBoard) {
  constexpr int Timeout = 20000;
  KelvoProcess k("[Main]\nDebugFile=kelvo.log\n", nullptr);  // no book: pondering starts at once
  for (const char* line : {"new", "hard", "st 1", "e4"}) k.send(line);
  ASSERT_TRUE(k.readUntil("Score: ", Timeout)) << k.output();
  const size_t moveAt = k.output().find("1. ... ");
  ASSERT_NE(moveAt, std::string::npos) << k.output();
  const std::string reply = k.output().substr(moveAt + 7, 4);
  size_t from = k.output().size();
  k.send("hint");
  ASSERT_TRUE(k.readUntil("Hint: ", Timeout, from)) << k.output();
  ASSERT_TRUE(k.readUntil("\n", Timeout, k.output().find("Hint: ", from))) << k.output();
  const size_t hintAt = k.output().find("Hint: ", from) + 6;
  const std::string expected = k.output().substr(hintAt, k.output().find('\n', hintAt) - hintAt);
  // While pondering every thinking line starts its moves with the expected reply.
  ASSERT_TRUE(k.readUntil(" " + expected + " ", Timeout, hintAt + expected.size())) << k.output();

  resetBoard(board);
  ASSERT_TRUE(testsupport::playMoves({"e2e4", reply}));
  const std::string san = moveToSan(board, testsupport::moveOf(expected));
  from = k.output().size();
  k.send("board on");
  k.send(san);
  ASSERT_TRUE(k.readUntil("2. ... ", Timeout, from)) << k.output();
  ASSERT_TRUE(k.readUntil("Last move: 2... ", Timeout, from)) << k.output();
  EXPECT_NE(k.output().find("Last move: 2. " + san + "\nClocks: White ", from), std::string::npos) << k.output();
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
  EXPECT_NE(k.debugLog().find("YES!!! GOOD PONDERING CHOICE!"), std::string::npos) << k.debugLog();
  resetBoard(board);
}

}  // namespace
