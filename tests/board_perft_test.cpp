// Perft counts of the standard test positions, and the checked walk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "support.h"

namespace {

using testsupport::PerftCase;

std::vector<PerftCase> loadCases() { return testsupport::perftCases(); }

// Runs every position to the deepest depth whose count stays within the budget.
void runPerft(uint64_t nodeBudget) {
  const std::vector<PerftCase> cases = loadCases();
  ASSERT_EQ(cases.size(), 6u);
  for (const PerftCase& c : cases) {
    for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= nodeBudget; ++d) {
      ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
      EXPECT_EQ(perft(board, static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
    }
  }
}

bool deepRunsEnabled() {
  const char* deep = std::getenv("KELVO_DEEP");
  // Constructing a std::string from a null pointer is undefined, so the null test must come first.
  return deep != nullptr && std::string(deep) == "1";
}

}  // namespace

TEST(BoardPerft, StandardPositions) { runPerft(2'200'000); }

TEST(BoardPerft, CheckedWalkKeepsBoardExact) {
  for (const PerftCase& c : loadCases()) {
    ASSERT_TRUE(loadFen(board, c.fen));
    PerftFault fault;
    EXPECT_EQ(perftChecked(board, 3, fault), c.counts[2]) << c.fen;
    EXPECT_FALSE(fault.found) << c.fen << " at " << moveToText(fault.move)
                              << (fault.afterMake ? " after make" : " after take back");
  }
}

TEST(BoardPerftDeep, StandardPositions) {
  if (!deepRunsEnabled()) GTEST_SKIP() << "set KELVO_DEEP=1 for the deep perft run";
  runPerft(200'000'000);
}
