// The shipped book in real games through the executable: book moves first,
// then "Got out book" once, then searched moves, every move legal.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "game_board.h"
#include "kelvo_process.h"
#include "support.h"

namespace {

constexpr int Timeout = 20000;
constexpr int EngineMovesPerGame = 6;

std::string readShippedBook() {
  std::ifstream in(KELVO_SOURCE_DIR "/kelvo.book", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes a move given as protocol text on this process's board.
bool playText(const std::string& text) {
  UndoRecord undo;
  return testsupport::makeMoveText(board, text, undo);
}

// The first legal move of the position, as protocol text ("" when none).
std::string firstLegalMoveText() {
  ScoredMove list[MaxMovesPerPosition];
  int n = 0;
  generateMoves(board, list, n);
  for (int i = 0; i < n; ++i) {
    UndoRecord undo;
    if (!makeMove(board, list[i].move, undo)) continue;
    takeBack(board, list[i].move, undo);
    return moveToProtocolText(list[i].move);
  }
  return "";
}

// Plays one game against the engine; the opponent answers with the first
// legal move of each position. Returns the game's moves as one text.
class BookGame {
 public:
  explicit BookGame(KelvoProcess& k) : k_(k) {}

  std::string play(bool engineWhite, const std::string& openingReply) {
    resetBoard(board);
    std::string moves;
    from_ = k_.output().size();
    k_.send("new");
    k_.send("level 0 1 0");
    if (engineWhite) {
      k_.send("time 500");
      k_.send("otim 500");
      k_.send("go");
    } else {
      EXPECT_TRUE(playText(openingReply));
      moves += openingReply;
      send(openingReply);
    }
    for (int engineMoves = 0; engineMoves < EngineMovesPerGame; ++engineMoves) {
      const std::string move = nextEngineMove();
      if (move.empty()) break;
      EXPECT_TRUE(playText(move)) << "illegal engine move " << move << " after " << moves;
      moves += move;
      if (engineMoves + 1 == EngineMovesPerGame) break;  // the engine is not left thinking
      const std::string reply = firstLegalMoveText();
      if (reply.empty()) break;
      playText(reply);
      moves += reply;
      send(reply);
    }
    return moves;
  }

 private:
  void send(const std::string& move) {
    k_.send("time 500");
    k_.send("otim 500");
    k_.send(move);
  }
  // Waits for the next move line "move e2e4" of the engine (protocol mode).
  std::string nextEngineMove() {
    static const std::regex moveLine(R"((^|\n)move ([a-h][1-8][a-h][1-8][nbrq]?)\n)");
    for (;;) {
      std::smatch hit;
      const std::string rest = k_.output().substr(from_);
      if (std::regex_search(rest, hit, moveLine)) {
        from_ += static_cast<size_t>(hit.position(0) + hit.length(0));
        return hit[2];
      }
      if (!k_.readUntil("\n", Timeout, k_.output().size())) {
        ADD_FAILURE() << "no engine move; output:\n" << k_.output().substr(from_);
        return "";
      }
    }
  }

  KelvoProcess& k_;
  size_t from_ = 0;
};

using testsupport::count;

// The log of one game: from its book load to the next one.
std::string gameLog(const std::string& log, int game) {
  const std::string mark = "Book: Book file openned:";
  size_t at = 0;
  for (int i = 0; i <= game && at != std::string::npos; ++i) at = log.find(mark, i == 0 ? 0 : at + 1);
  if (at == std::string::npos) return "";
  const size_t end = log.find(mark, at + 1);
  return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Book moves, then one "Got out book", then searched moves; the book moves
// the engine played follow a line of the book.
void expectCleanExit(const std::string& log, const std::string& moves, bool engineWhite,
                     const std::string& bookText) {
  const size_t staying = count(log, "Book: Staying in book");
  EXPECT_GE(staying, 1u) << log;
  EXPECT_EQ(count(log, "Book: Got out book"), 1u) << log;
  const size_t out = log.find("Book: Got out book");
  EXPECT_EQ(log.find("Book: Staying in book", out), std::string::npos) << log;
  EXPECT_GE(count(log.substr(out == std::string::npos ? 0 : out), "Engine move applied"), 2u) << log;

  // The engine's k-th move is the game's move 2k-1 (white) or 2k (black).
  const size_t bookPlies = engineWhite ? 2 * staying - 1 : 2 * staying;
  const std::string bookPart = moves.substr(0, 4 * bookPlies);
  EXPECT_TRUE(bookText.compare(0, bookPart.size(), bookPart) == 0 ||
              bookText.find("\n" + bookPart) != std::string::npos)
      << bookPart << " is in no book line";
}

TEST(BookGame, EngineLeavesTheShippedBookCleanly) {
  const std::string bookText = readShippedBook();
  ASSERT_FALSE(bookText.empty());
  KelvoProcess k("[Main]\nDebugFile=kelvo.log\n", bookText.c_str());
  k.send("xboard");
  k.send("protover 2");
  ASSERT_TRUE(k.readUntil("done=1", Timeout)) << k.output();

  BookGame game(k);
  const std::string asWhite = game.play(true, "");
  const std::string asBlack = game.play(false, "e2e4");
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
  EXPECT_EQ(k.output().find("Illegal"), std::string::npos) << k.output();

  const std::string log = k.debugLog();
  // Game 0 is the start-up load, games 1 and 2 follow "new".
  expectCleanExit(gameLog(log, 1), asWhite, true, bookText);
  expectCleanExit(gameLog(log, 2), asBlack, false, bookText);
  EXPECT_EQ(asBlack.compare(0, 4, "e2e4"), 0);
  resetBoard(board);
}

// Without a book file, or with a book move that is no move of the position,
// the engine searches and plays a legal move.
TEST(BookGame, MissingBookOrUnplayableMoveMeansASearch) {
  struct Case {
    const char* book;  // nullptr: no file
    const char* logged;
  };
  for (const Case& c : {Case{nullptr, "Book: Cannot open book file: "}, Case{"e2e5e7e5\n", "Book: Staying in book"}}) {
    KelvoProcess k("[Main]\nDebugFile=kelvo.log\n", c.book);
    k.send("xboard");
    k.send("protover 2");
    ASSERT_TRUE(k.readUntil("done=1", Timeout)) << k.output();
    BookGame game(k);
    const std::string moves = game.play(true, "");
    k.send("quit");
    EXPECT_EQ(k.waitExit(Timeout), 0);
    const std::string log = k.debugLog();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(moves.size(), 4u * (2 * EngineMovesPerGame - 1)) << moves;
    EXPECT_NE(moves.compare(0, 4, "e2e5"), 0);
    EXPECT_EQ(k.output().find("Illegal"), std::string::npos) << k.output();
  }
  resetBoard(board);
}

}  // namespace
