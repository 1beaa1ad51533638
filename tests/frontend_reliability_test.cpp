// Long games, repetitions and hostile settings through the real executable.
// The test keeps its own copy of the game on the linked board code, to check
// every move and every printed line Kelvo sends and to choose the replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "game_board.h"
#include "search/search.h"
#include "kelvo_process.h"
#include "support.h"

namespace {

constexpr int Timeout = 30000;
const std::string Ini = "[Main]\nDebugFile=kelvo.log\n";
const char* const Shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
const char* const BookQueryText = "\tthis is not training program\n";

// Once the answer to "bk" is out, every command sent before it has been handled.
bool syncWithEngine(KelvoProcess& k) {
  const size_t from = k.output().size();
  k.send("bk");
  return k.readUntil(BookQueryText, Timeout, from);
}

// The debug log is written line by line: waits for a line holding the text.
bool awaitLog(KelvoProcess& k, const std::string& text) {
  for (int waited = 0; waited < Timeout; waited += 10) {
    if (k.debugLog().find(text) != std::string::npos) return true;
    ::usleep(10 * 1000);
  }
  return false;
}

bool legalHere(const std::string& text) {
  Move m;
  return findMove(board, text, m);
}

// Waits for the engine's move line after `from` and returns the move, empty on a time-out.
std::string awaitEngineMove(KelvoProcess& k, size_t from) {
  static const std::regex moveLine(R"((?:^|\n)(?:move |\d+\. \.\.\. )([a-h][1-8][a-h][1-8][qrbn]?)\n)");
  std::smatch found;
  for (;;) {
    const std::string tail = k.output().substr(from);
    if (std::regex_search(tail, found, moveLine)) return found[1];
    const size_t size = k.output().size();
    if (!k.readUntil("\n", Timeout, size)) return "";
  }
}

// Every thinking line in the text, as its list of moves.
std::vector<std::vector<std::string>> thinkingLines(const std::string& text) {
  static const std::regex line(R"((?:^|\n) \d+ +-?\d+ \d+ \d+ ([a-h1-8qrbn ]*)(?=\n))");
  std::vector<std::vector<std::string>> lines;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    std::istringstream moves((*it)[1].str());
    std::vector<std::string> list;
    for (std::string m; moves >> m;) list.push_back(m);
    lines.push_back(list);
  }
  return lines;
}

// Plays the line on a copy of the board; true when every move is legal in turn.
bool playableLine(const std::vector<std::string>& line) {
  const Position saved = board;
  bool playable = true;
  for (const std::string& text : line) {
    Move m;
    UndoRecord undo;
    if (!findMove(board, text, m) || !makeMove(board, m, undo)) {
      playable = false;
      break;
    }
  }
  static_cast<Position&>(board) = saved;
  return playable;
}

// A reply from a shallow search of our own copy (so the game goes on), or,
// when that would bring a position back a third time, the first legal move
// that does not.
std::string answerMove() {
  SearchResult best{};
  searchThread.PostMode = false;
  best = thinkOnBoard(1 << 30, 3);
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  std::swap(list[0], *std::find_if(list, list + count, [&](const ScoredMove& s) { return s.move == best.move; }));
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    const Move m = list[i].move;
    if (!makeMove(board, m, undo)) continue;
    const bool repeats = inRepeatList(board);
    takeBack(board, m, undo);
    if (!repeats) return moveToProtocolText(m);
  }
  return "";
}

}  // namespace

// A game of more than 300 moves (the record used to wrap after 255 plies):
// 640 plies of knight shuffle in force mode, five take-backs and the move
// played again, then the engine plays ten moves of its own, with and without
// pondering, and the game ends with take-backs that the engine answers.
TEST(ReliabilityEndToEnd, GameOfMoreThanThreeHundredMovesWithTakeBacks) {
  for (const bool ponder : {false, true}) {
    SCOPED_TRACE(ponder ? "pondering" : "no pondering");
    KelvoProcess k(Ini);
    resetBoard(board);
    k.send("xboard");
    k.send("new");
    k.send("force");
    k.send(ponder ? "hard" : "easy");
    k.send("post");
    for (int ply = 0; ply < 640; ++ply) {
      k.send(Shuffle[ply % 4]);
      ASSERT_TRUE(testsupport::playMoves({Shuffle[ply % 4]}));
    }
    for (int i = 0; i < 5; ++i) {
      k.send("undo");
      popGameMove(board);
    }
    k.send(Shuffle[635 % 4]);
    ASSERT_TRUE(testsupport::playMoves({Shuffle[635 % 4]}));
    ASSERT_TRUE(syncWithEngine(k)) << k.output();
    EXPECT_EQ(k.output().find("Illegal"), std::string::npos) << k.output();
    // Two pawn moves end the shuffle, so that no later position repeats.
    for (const char* m : {"e2e4", "e7e5"}) {
      k.send(m);
      ASSERT_TRUE(testsupport::playMoves({m}));
    }

    // White (the engine) plays from here on a clock of a few seconds.
    k.send("time 300");
    k.send("otim 300");
    size_t from = k.output().size();
    k.send("go");
    for (int move = 0; move < 10; ++move) {
      const std::string reply = awaitEngineMove(k, from);
      ASSERT_FALSE(reply.empty()) << "no move " << move << "\n" << k.output().substr(from);
      if (!ponder) {
        for (const auto& line : thinkingLines(k.output().substr(from)))
          EXPECT_TRUE(playableLine(line)) << "unplayable PV before move " << reply;
      }
      ASSERT_TRUE(legalHere(reply)) << reply << "\n" << k.output().substr(from);
      ASSERT_TRUE(testsupport::playMoves({reply}));
      const std::string answer = answerMove();
      ASSERT_FALSE(answer.empty());
      from = k.output().size();
      k.send("time 300");
      k.send(answer);
      ASSERT_TRUE(testsupport::playMoves({answer}));
    }
    const std::string last = awaitEngineMove(k, from);
    ASSERT_TRUE(!last.empty() && legalHere(last)) << k.output().substr(from);
    ASSERT_TRUE(testsupport::playMoves({last}));
    EXPECT_EQ(board.gameRecordCount, 660);  // 659 plies, 330 moves

    // Four plies taken back (force ends the pondering, whose expected reply is
    // taken back too), then the engine plays the side to move again.
    k.send("force");
    k.send("undo");
    k.send("undo");
    k.send("remove");
    ASSERT_TRUE(syncWithEngine(k)) << k.output();
    for (int i = 0; i < 4; ++i) popGameMove(board);
    from = k.output().size();
    k.send("go");
    const std::string reply = awaitEngineMove(k, from);
    ASSERT_FALSE(reply.empty()) << k.output().substr(from);
    EXPECT_TRUE(legalHere(reply)) << reply;
    EXPECT_EQ(k.output().find("Illegal"), std::string::npos) << k.output().substr(from);
    k.send("quit");
    EXPECT_EQ(k.waitExit(Timeout), 0);
    const std::string log = k.debugLog();
    EXPECT_EQ(log.find("Error - trying to pop"), std::string::npos);
    if (ponder) {
      // Every ponder search ends as a hit or a miss. Whether one was running when
      // "force" came depends on timing, so no particular miss is required.
      const auto count = [&](const std::string& word) {
        size_t n = 0;
        for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) ++n;
        return n;
      };
      EXPECT_GT(count("START PONDERING"), 0u);
      EXPECT_EQ(count("START PONDERING"), count("ABORT PONDERING") + count("GOOD PONDERING CHOICE"));
    }
  }
  resetBoard(board);
}

// The record's limit: a typed move is refused, the engine does not move and
// keeps answering, and a take-back makes room again.
TEST(ReliabilityEndToEnd, FullGameRecordRefusesTheMoveAndKeepsAnswering) {
  KelvoProcess k(Ini);
  k.send("xboard");
  k.send("new");
  k.send("force");
  for (int ply = 0; ply < GameRecordSize - 1; ++ply) k.send(Shuffle[ply % 4]);
  ASSERT_TRUE(syncWithEngine(k)) << k.output();
  EXPECT_EQ(k.output().find("Illegal"), std::string::npos);
  size_t from = k.output().size();
  k.send(Shuffle[(GameRecordSize - 1) % 4]);
  k.send("go");  // the engine's turn: it cannot record a move, so it makes none
  ASSERT_TRUE(awaitLog(k, "Game record full, no move")) << k.debugLog();
  ASSERT_TRUE(syncWithEngine(k)) << k.output();
  EXPECT_NE(k.output().find("Illegal move: f6g8\n", from), std::string::npos) << k.output().substr(from);
  EXPECT_EQ(k.output().find("... ", from), std::string::npos) << k.output().substr(from);
  EXPECT_EQ(k.output().find("\nmove ", from), std::string::npos) << k.output().substr(from);
  from = k.output().size();
  k.send("force");
  k.send("undo");
  k.send("undo");
  k.send("time 100");
  k.send("go");
  EXPECT_FALSE(awaitEngineMove(k, from).empty()) << k.output().substr(from);
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
}

// The third occurrence of the starting position is the eighth move of a knight shuffle.
TEST(ReliabilityEndToEnd, RepetitionOfTheStartingPositionIsSeenAtItsThirdOccurrence) {
  KelvoProcess k(Ini);
  k.send("xboard");
  k.send("new");
  k.send("force");
  for (int ply = 0; ply < 7; ++ply) k.send(Shuffle[ply % 4]);
  ASSERT_TRUE(syncWithEngine(k)) << k.output();
  EXPECT_EQ(k.output().find("Draw by repetition"), std::string::npos) << k.output();
  k.send(Shuffle[7 % 4]);
  ASSERT_TRUE(syncWithEngine(k)) << k.output();
  EXPECT_NE(k.output().find("1/2-1/2 {Draw by repetition}\n"), std::string::npos) << k.output();
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
}

// Search settings at the limits of an int used to overflow the window and probe
// sums and leave an engine that never moves; they are clamped and it plays.
TEST(ReliabilityEndToEnd, SearchSettingsAtTheLimitsOfAnIntAreClampedAndTheEnginePlays) {
  for (const char* extreme : {"2147483647", "-2147483648"}) {
    SCOPED_TRACE(extreme);
    std::string ini = Ini + "[Search]\n";
    for (const char* key : {"NullDepthStart", "NullDepthEnd", "FastEvalDepth", "MediumEvalDepth", "QSkipMargin",
                            "AspirationWindow"})
      ini += std::string(key) + "=" + extreme + "\n";
    KelvoProcess k(ini);
    resetBoard(board);
    k.send("xboard");
    k.send("new");
    k.send("force");
    k.send("setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    k.send("time 100");
    k.send("go");
    ASSERT_TRUE(loadFen(board, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"));
    const std::string reply = awaitEngineMove(k, 0);
    ASSERT_FALSE(reply.empty()) << k.output();
    EXPECT_TRUE(legalHere(reply)) << reply;
    k.send("quit");
    EXPECT_EQ(k.waitExit(Timeout), 0);
    const std::string log = k.debugLog();
    EXPECT_NE(log.find("Main-out: Setting QSkipMargin clamped to "), std::string::npos) << log;
    EXPECT_NE(log.find("Main-out: Setting AspirationWindow clamped to "), std::string::npos) << log;
  }
  resetBoard(board);
}

// Right after edit mode the game record is empty, so an expected reply made for
// pondering could not be taken back: the opponent's real move was refused.
TEST(ReliabilityEndToEnd, OpponentsMoveRightAfterEditModeIsPlayed) {
  KelvoProcess k(Ini);
  resetBoard(board);
  const char* const fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  k.send("xboard");
  k.send("new");
  k.send("force");
  k.send(std::string("setboard ") + fen);
  // Clocks long enough for a line of two moves even on a loaded sanitizer build.
  k.send("time 3000");
  k.send("otim 3000");
  k.send("go");  // a searched move, so there is an expected reply to ponder on
  const std::string own = awaitEngineMove(k, 0);
  ASSERT_FALSE(own.empty()) << k.output();
  k.send("hard");  // pondering starts once the edit is over
  k.send("edit");
  k.send(".");
  ASSERT_TRUE(syncWithEngine(k)) << k.output();
  ASSERT_TRUE(loadFen(board, fen));
  ASSERT_TRUE(testsupport::playMoves({own}));
  // Not the expected reply (the second move of the last line), so the pondering misses.
  const auto lines = thinkingLines(k.output());
  ASSERT_FALSE(lines.empty() || lines.back().size() < 2) << k.output();
  const std::string expected = lines.back()[1];
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  std::string miss;
  for (int i = 0; i < count && miss.empty(); ++i) {
    UndoRecord undo;
    if (!makeMove(board, list[i].move, undo)) continue;
    takeBack(board, list[i].move, undo);
    if (moveToProtocolText(list[i].move) != expected) miss = moveToProtocolText(list[i].move);
  }
  const size_t from = k.output().size();
  k.send("time 300");
  k.send(miss);
  ASSERT_FALSE(awaitEngineMove(k, from).empty()) << k.output().substr(from);
  EXPECT_EQ(k.output().find("Illegal", from), std::string::npos) << k.output().substr(from);
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
  resetBoard(board);
}
