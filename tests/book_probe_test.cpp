// The opening book on small fixture books: starting line, probing, following
// the game, leaving the book, odd files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "game_board.h"
#include "book/book.h"
#include "base/output.h"
#include "base/settings.h"
#include "support.h"

namespace {

const std::string BookDir = KELVO_TEST_DATA "/books/";

std::string squareName(int sq) {
  return {static_cast<char>('a' + fileOf(sq)), static_cast<char>('8' - rowOf(sq))};
}

// Points the book at a file and sends the debug log to a temporary file.
class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = settings.bookPath;
    log_ = std::tmpfile();
    savedDebugFile_ = redirectDebugLog(log_);
    resetBoard(board);
  }
  void TearDown() override {
    redirectDebugLog(savedDebugFile_);
    settings.bookPath = savedPath_;
    std::fclose(log_);
    if (!tempPath_.empty()) std::remove(tempPath_.c_str());
    closeBook();
  }
  // Leaves the shared book as a fresh process has it, for the suites that follow.
  static void closeBook() {
    if (book.file) std::fclose(book.file);
    book = OpeningBook{};
    resetBoard(board);
  }

  void load(const std::string& name, uint32_t value) {
    settings.bookPath = BookDir + name;
    loadBookWith(settings.bookPath, value);
  }
  // Loads the book on the given line (1-based) of a file of lineCount lines.
  void loadAtLine(const std::string& name, int line, int lineCount) {
    const uint64_t value = (static_cast<uint64_t>(line - 1) * BookRandomRange + lineCount - 1) / lineCount;
    load(name, static_cast<uint32_t>(value));
  }
  // Writes a book of its own for one test.
  void writeBook(const std::string& text) {
    char name[] = "/tmp/kelvo_book_XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    std::FILE* out = ::fdopen(fd, "w");
    std::fputs(text.c_str(), out);
    std::fclose(out);
    tempPath_ = name;
    settings.bookPath = tempPath_;
  }

  // The book's move as text, or "" when it has none.
  static std::string probe() {
    int from = -1, to = -1;
    if (!probeBook(board.gameMoveText, from, to)) return "";
    return squareName(from) + squareName(to);
  }
  static std::string line() {
    std::string text = book.currentLine;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  // The debug log written since the last call.
  std::string takeLog() {
    std::fflush(log_);
    std::fseek(log_, logOffset_, SEEK_SET);
    std::string text;
    char buffer[1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log_)) > 0) text.append(buffer, n);
    logOffset_ = std::ftell(log_);
    return text;
  }
  // Plays a move of the position on the board and in the game record.
  static void play(const std::string& text) { ASSERT_TRUE(testsupport::playMoves({text})) << "no move " << text; }

  std::FILE* log_ = nullptr;
  long logOffset_ = 0;
  std::string tempPath_;

 private:
  std::string savedPath_;
  std::FILE* savedDebugFile_ = nullptr;
};

TEST_F(BookTest, WhitePlaysTheFirstMoveOfTheStartingLine) {
  loadAtLine("six.book", 2, 6);
  EXPECT_TRUE(book.inBook);
  EXPECT_EQ(line(), "e2e4c7c5g1f3");
  EXPECT_EQ(board.gameMoveText, "");
  const std::string loaded = takeLog();
  EXPECT_NE(loaded.find("Book: Book file openned: " + BookDir + "six.book \n"), std::string::npos) << loaded;
  EXPECT_NE(loaded.find("Book: At book line: 2  : e2e4c7c5g1f3\n"), std::string::npos) << loaded;

  EXPECT_EQ(probe(), "e2e4");
  EXPECT_NE(takeLog().find("Book: Staying in book \n"), std::string::npos);
  EXPECT_TRUE(book.inBook);
}

TEST_F(BookTest, BlackAfterE4SwitchesToTheNextLineFromTheReadPosition) {
  // Lines 2 and 4 begin with e2e4; starting on line 3 the search reads on to line 4.
  loadAtLine("six.book", 3, 6);
  board.gameMoveText = "e2e4";
  EXPECT_EQ(probe(), "e7e5");
  EXPECT_EQ(line(), "e2e4e7e5g1f3b8c6");

  // Starting on line 1 the first e2e4 line is line 2.
  loadAtLine("six.book", 1, 6);
  board.gameMoveText = "e2e4";
  EXPECT_EQ(probe(), "c7c5");
  EXPECT_EQ(line(), "e2e4c7c5g1f3");
}

TEST_F(BookTest, MatchConsumesTheFollowingLine) {
  // The match on line 2 also reads line 3, so a later search for c2c4 starts at line 4.
  loadAtLine("readpos.book", 1, 4);
  board.gameMoveText = "e2e4";
  EXPECT_EQ(probe(), "e7e5");
  board.gameMoveText = "c2c4";
  EXPECT_EQ(probe(), "e7e5");
  EXPECT_EQ(line(), "c2c4e7e5");
  // Nothing after line 4 (the last, without a line end): the search wraps to the top.
  board.gameMoveText = "d2d4";
  EXPECT_EQ(probe(), "d7d5");
  EXPECT_TRUE(book.inBook);
}

TEST_F(BookTest, EndOfLineLooksForALongerOne) {
  loadAtLine("six.book", 5, 6);
  EXPECT_EQ(line(), "e2e4e7e5");
  board.gameMoveText = "e2e4e7e5";
  EXPECT_EQ(probe(), "g1f3");  // line 6 does not fit; from the top, line 4 does
  EXPECT_EQ(line(), "e2e4e7e5g1f3b8c6");
  board.gameMoveText = "e2e4e7e5g1f3b8c6";
  takeLog();
  EXPECT_EQ(probe(), "");
  EXPECT_FALSE(book.inBook);
  EXPECT_NE(takeLog().find("Book: Got out book \n"), std::string::npos);
}

TEST_F(BookTest, SingleLineIsAlwaysTheStartingLine) {
  for (uint32_t value : {0u, BookRandomRange / 2, BookRandomRange - 1}) {
    load("single.book", value);
    EXPECT_EQ(line(), "e2e4e7e5g1f3");
  }
  settings.bookPath = BookDir + "single.book";
  for (int game = 0; game < 5; ++game) {
    loadBook(settings.bookPath);
    EXPECT_EQ(line(), "e2e4e7e5g1f3");
  }
  EXPECT_EQ(testsupport::count(takeLog(), "At book line: 1  : e2e4e7e5g1f3\n"), 8u);
}

TEST_F(BookTest, TakeBackKeepsTheFitInStep) {
  load("six.book", 0);  // line 1: d2d4d7d5c2c4
  board.gameMoveText.clear();
  play("d2d4");
  play("d7d5");
  EXPECT_EQ(board.gameMoveText, "d2d4d7d5");
  EXPECT_EQ(probe(), "c2c4");
  popGameMove(board);
  EXPECT_EQ(board.gameMoveText, "d2d4");
  EXPECT_EQ(probe(), "d7d5");
  popGameMove(board);
  play("e2e4");
  EXPECT_EQ(probe(), "c7c5");  // line 2, the first e2e4 line after line 1
  EXPECT_TRUE(book.inBook);
}

TEST_F(BookTest, OutOfBookStaysOutUntilTheNextLoad) {
  load("six.book", 0);
  play("a2a3");
  EXPECT_EQ(probe(), "");
  EXPECT_FALSE(book.inBook);
  popGameMove(board);
  EXPECT_EQ(board.gameMoveText, "");
  takeLog();
  EXPECT_EQ(probe(), "");  // the start position is in the book, but the book is not asked
  EXPECT_EQ(takeLog(), "");
  resetBoard(board);
  load("six.book", 0);
  EXPECT_TRUE(book.inBook);
  EXPECT_EQ(probe(), "d2d4");
}

TEST_F(BookTest, MissingAndEmptyFiles) {
  load("six.book", 0);
  board.gameMoveText = "e2e4";
  load("no-such.book", 0);
  EXPECT_FALSE(book.inBook);
  EXPECT_EQ(book.file, nullptr);
  EXPECT_EQ(board.gameMoveText, "e2e4") << "the book only reads the game's moves";
  EXPECT_NE(takeLog().find("Book: Cannot open book file: " + BookDir + "no-such.book \n"), std::string::npos);
  EXPECT_EQ(probe(), "");

  load("empty.book", BookRandomRange - 1);
  EXPECT_TRUE(book.inBook);
  EXPECT_EQ(book.lineCount, 0);
  EXPECT_NE(takeLog().find("Book: At book line: 0  : \n"), std::string::npos);
  EXPECT_EQ(probe(), "");
  EXPECT_FALSE(book.inBook);
  EXPECT_NE(takeLog().find("Book: Got out book \n"), std::string::npos);
}

TEST_F(BookTest, CarriageReturnLinesWorkLikePlainOnes) {
  load("crlf.book", 0);
  EXPECT_EQ(book.lineCount, 3);
  EXPECT_EQ(book.currentLine, "d2d4d7d5\n");
  EXPECT_EQ(probe(), "d2d4");
  board.gameMoveText = "e2e4e7e5";
  EXPECT_EQ(probe(), "g1f3");
  board.gameMoveText = "e2e4e7e5g1f3";
  EXPECT_EQ(probe(), "");
  EXPECT_EQ(takeLog().find('\r'), std::string::npos);
}

TEST_F(BookTest, EveryLineIsReachable) {
  const std::vector<std::string> lines = {"d2d4d7d5c2c4", "e2e4c7c5g1f3",     "c2c4e7e5",
                                          "e2e4e7e5g1f3b8c6", "e2e4e7e5", "g1f3d7d5"};
  for (int d = 1; d <= 6; ++d) {
    loadAtLine("six.book", d, 6);
    EXPECT_EQ(line(), lines[d - 1]) << d;
    EXPECT_NE(takeLog().find("At book line: " + std::to_string(d) + "  : " + lines[d - 1] + "\n"),
              std::string::npos);
  }
  for (int n : {1, 2, 3, 7, 1000, 32767, 32768, 100000, 1 << 20}) {
    EXPECT_EQ(bookStartLine(0, n), 1) << n;
    EXPECT_EQ(bookStartLine(BookRandomRange - 1, n), n) << n;
    for (int d : {1, 2, n / 2 + 1, n - 1, n}) {
      if (d < 1 || d > n) continue;
      const uint64_t first = (static_cast<uint64_t>(d - 1) * BookRandomRange + n - 1) / n;
      EXPECT_EQ(bookStartLine(static_cast<uint32_t>(first), n), d) << d << " of " << n;
    }
  }
  EXPECT_EQ(bookStartLine(12345, 0), 0);
}

TEST_F(BookTest, StartingLineVariesFromGameToGame) {
  settings.bookPath = BookDir + "six.book";
  std::set<std::string> chosen;
  for (int game = 0; game < 40; ++game) {
    loadBook(settings.bookPath);
    chosen.insert(line());
  }
  EXPECT_GE(chosen.size(), 3u);
}

TEST_F(BookTest, ProbeReadsPiecesOfAtMost255Characters) {
  // 64 moves (256 characters) on line 2: the probe sees only its first 63 moves.
  std::string shuffle;
  for (int i = 0; i < 16; ++i) shuffle += "g1f3g8f6f3g1f6g8";
  writeBook("d2d4\n" + shuffle + "\n");
  loadBookWith(settings.bookPath, 0);
  EXPECT_EQ(book.lineCount, 2);
  board.gameMoveText = shuffle.substr(0, 62 * 4);
  EXPECT_EQ(probe(), shuffle.substr(62 * 4, 4));
  EXPECT_EQ(book.currentLine.size(), 255u);
  board.gameMoveText = shuffle.substr(0, 63 * 4);
  EXPECT_EQ(probe(), "");
}

}  // namespace
