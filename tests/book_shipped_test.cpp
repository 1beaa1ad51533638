// The book shipped beside the executable: every line is a legal game from the
// initial position that the probe can follow to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "book/book.h"
#include "base/settings.h"

namespace {

constexpr size_t MaxProbedLine = 255;  // the probe reads pieces of at most 255 characters

std::vector<std::string> shippedLines() {
  std::ifstream in(KELVO_SOURCE_DIR "/kelvo.book", std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Plays the line on the board; "" when every move is a legal generated move.
std::string replay(const std::string& line) {
  resetBoard(board);
  for (size_t at = 0; at + 4 <= line.size(); at += 4) {
    const std::string text = line.substr(at, 4);
    ScoredMove list[MaxMovesPerPosition];
    int n = 0;
    generateMoves(board, list, n);
    bool played = false;
    for (int i = 0; i < n && !played; ++i) {
      if (moveToText(list[i].move) != text || (list[i].move.bits & Promotion)) continue;
      UndoRecord undo;
      played = makeMove(board, list[i].move, undo);
    }
    if (!played) return text + " at move " + std::to_string(at / 4 + 1);
  }
  return "";
}

TEST(BookShipped, EveryLineIsALegalGameTheProbeCanFollow) {
  const std::vector<std::string> lines = shippedLines();
  ASSERT_GE(lines.size(), 200u) << "kelvo.book missing or nearly empty";
  const std::set<std::string> firstMoves = {"e2e4", "d2d4", "c2c4", "g1f3"};
  std::set<std::string> firstSeen;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(line.size() % 4, 0u);
    EXPECT_LT(line.size(), MaxProbedLine);
    EXPECT_EQ(firstMoves.count(line.substr(0, 4)), 1u);
    firstSeen.insert(line.substr(0, 4));
    EXPECT_EQ(replay(line), "");
  }
  EXPECT_EQ(firstSeen, firstMoves);
  resetBoard(board);
}

TEST(BookShipped, NoLineRepeatsOrBeginsAnother) {
  std::vector<std::string> lines = shippedLines();
  std::sort(lines.begin(), lines.end());
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_NE(lines[i + 1].compare(0, lines[i].size(), lines[i]), 0) << lines[i] << " / " << lines[i + 1];
}

// Following a line move by move through the probe, as the game would.
TEST(BookShipped, ProbeFollowsEachLineToItsEnd) {
  const std::vector<std::string> lines = shippedLines();
  ASSERT_FALSE(lines.empty());
  const std::string saved = settings.bookPath;
  settings.bookPath = KELVO_SOURCE_DIR "/kelvo.book";
  for (size_t i = 0; i < lines.size(); i += 37) {
    const std::string& line = lines[i];
    const uint64_t value = (static_cast<uint64_t>(i) * BookRandomRange + lines.size() - 1) / lines.size();
    loadBookWith(settings.bookPath, static_cast<uint32_t>(value));
    board.gameMoveText.clear();
    ASSERT_EQ(book.currentLine, line + "\n");
    for (size_t at = 0; at < line.size(); at += 4) {
      int from = -1, to = -1;
      ASSERT_TRUE(probeBook(board.gameMoveText, from, to)) << line << " at " << at;
      EXPECT_EQ(from, squareFromText(line.c_str() + at));
      EXPECT_EQ(to, squareFromText(line.c_str() + at + 2));
      board.gameMoveText += line.substr(at, 4);
    }
    int from = -1, to = -1;
    EXPECT_FALSE(probeBook(board.gameMoveText, from, to));  // no line extends a shipped line
  }
  settings.bookPath = saved;
  if (book.file) std::fclose(book.file);
  book = OpeningBook{};  // as a fresh process has it, for the suites that follow
  resetBoard(board);
}

}  // namespace
