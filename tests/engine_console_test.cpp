// The console for a person, through the reader and the engine's handlers:
// moves in standard notation, the board after every move, games saved and
// loaded as PGN, the usage of commands given without arguments, and "exit".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/game.h"
#include "game_board.h"
#include "frontend/reader.h"
#include "search/search.h"
#include "support.h"

namespace {

using testsupport::captureStdout;

const std::string NotFound = "Illegal Move: Could not find it in our generated move list\n";
std::string unknown(const std::string& line) { return "Error  (unknown command) : " + line + "\n"; }

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    commandQueue.clear();
    resetReader();
    resetBoard(board);
    searchThread.ResetSearcher(board);
    game.EngineActive = false;  // force mode: no search runs in these tests
    game.EngineSide = Dark;
    game.MoveNumber = 1;
    game.EditMode = false;
    game.AnalysisMode = false;
    searchThread.Pondering = false;
    book.inBook = false;
    game.PositionRefused = false;
    game.OpponentName.clear();
    stopKeepingConsoleClocks();
    dir_ = std::filesystem::temp_directory_path() / ("kelvo_console_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    resetReader();
    typed("board off");
    commandQueue.clear();
    game.AnalysisMode = false;
    searchThread.PostMode = false;
    std::filesystem::remove_all(dir_);
  }

  // One line as typed: the reader's answer, then the engine's to what it posted.
  std::string typed(const std::string& line, ReaderStep expected = ReaderStep::GoOn) {
    return captureStdout([&] {
      EXPECT_EQ(static_cast<int>(processCommandLine(line)), static_cast<int>(expected)) << line;
      while (EngineMessage* m = commandQueue.takeMessage()) handleMessage(m);
    });
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  void setPosition(const std::string& fen) {
    ASSERT_TRUE(loadFen(board, fen)) << fen;
    game.MoveNumber = 1;
  }

  std::filesystem::path dir_;
};

struct SanCase {
  const char* fen;  // nullptr: the initial position
  const char* san;
  const char* coordinates;  // the same move in coordinates; nullptr: refused as an illegal move
};

const SanCase SanCases[] = {
    {nullptr, "e4", "e2e4"},
    {nullptr, "Nf3", "g1f3"},
    {nullptr, "nf3", "g1f3"},  // a lower-case piece letter that is no file
    {nullptr, "Ke2", nullptr},
    {nullptr, "Bc4", nullptr},
    {nullptr, "O-O", nullptr},
    // Captures: a pawn's names its file; "bxc3" is the pawn, "Bxc3" the bishop.
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "exd5", "e4d5"},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "xd5", nullptr},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "exf5", nullptr},
    {"4k3/8/8/8/8/2n5/1P6/4BK2 w - - 0 1", "bxc3", "b2c3"},
    {"4k3/8/8/8/8/2n5/1P6/4BK2 w - - 0 1", "Bxc3", "e1c3"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
    // Castling both ways, with letters or zeros, for either side.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", nullptr},
    // Promotions, with or without "=", by a push or a capture; a pawn must name its piece.
    {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8=Q", "e7e8q"},
    {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8N", "e7e8n"},
    {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "exd8=R", "e7d8r"},
    {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8", nullptr},
    // Knights and rooks that need the file or the rank of their square.
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", nullptr},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2"},
    {"4k3/8/8/6N1/8/8/8/4K1N1 w - - 0 1", "N1f3", "g1f3"},
    {"4k3/8/8/6N1/8/8/8/4K1N1 w - - 0 1", "N5f3", "g5f3"},
    {"4k3/8/8/6N1/8/8/8/4K1N1 w - - 0 1", "Ngf3", nullptr},
    {"4k3/8/8/8/8/8/4K3/R4R2 w - - 0 1", "Rd1", nullptr},
    {"4k3/8/8/8/8/8/4K3/R4R2 w - - 0 1", "Rad1", "a1d1"},
    {"4k3/8/8/8/8/8/4K3/R4R2 w - - 0 1", "Rfd1", "f1d1"},
    {"4k3/8/8/R7/8/8/4K3/R7 w - - 0 1", "R1a3", "a1a3"},
    {"4k3/8/8/R7/8/8/4K3/R7 w - - 0 1", "R5a3", "a5a3"},
    {"4k3/8/8/R7/8/8/4K3/R7 w - - 0 1", "Raa3", nullptr},
    // Check and mate suffixes, also where the move gives none.
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "Rh8+", "h1h8"},
    {"6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", "Ra8#", "a1a8"},
    {"6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", "Ra7+", "a1a7"},
    // A pinned piece's move is no legal move.
    {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "Nc3", nullptr},
};

TEST_F(Console, StandardNotationPlaysTheMoveItNames) {
  for (const SanCase& c : SanCases) {
    setPosition(c.fen ? c.fen : boardToFen(board));
    const std::string start = boardToFen(board);
    const std::string out = typed(c.san);
    const std::string after = boardToFen(board);
    if (c.coordinates == nullptr) {
      EXPECT_EQ(out, NotFound) << c.san << " in " << start;
      EXPECT_EQ(after, start) << c.san;
      EXPECT_EQ(board.gameRecordCount, 1) << c.san;
      resetBoard(board);
      continue;
    }
    EXPECT_EQ(out, "") << c.san << " in " << start;
    EXPECT_EQ(board.gameRecordCount, 2) << c.san;
    setPosition(c.fen ? c.fen : start);
    EXPECT_EQ(typed(c.coordinates), "") << c.coordinates;
    EXPECT_EQ(after, boardToFen(board)) << c.san << " is not " << c.coordinates;
    resetBoard(board);
  }
}

// Text that is no move in any position is an unknown command, as a malformed
// coordinate move is; in protocol mode standard notation is not read at all.
TEST_F(Console, MalformedTextAndProtocolModeAreUnknownCommands) {
  for (const char* text : {"Zf3", "e9", "Nf", "O-O-O-O", "Nf3 Nc6"}) EXPECT_EQ(typed(text), unknown(text)) << text;
  EXPECT_EQ(board.gameRecordCount, 1);
  typed("xboard");
  EXPECT_EQ(typed("Nf3"), "Error (unknown command): Nf3\n");
  EXPECT_EQ(typed("g1f3"), "");
  EXPECT_EQ(board.gameRecordCount, 2);
}

TEST_F(Console, BoardAndClocksAfterEveryMove) {
  game.clock.engineClock = 12345;     // Kelvo's, playing Black
  game.clock.opponentClock = 30000;
  EXPECT_EQ(typed("e4"), "");
  EXPECT_EQ(typed("board on"), "The board is shown after every move\n");
  const std::string out = typed("Nf6");
  EXPECT_EQ(out, boardDiagram(board) + "Last move: 1... Nf6\nClocks: White 5:00  Black 2:03\n");
  EXPECT_NE(out.find("\n6 . . . . . n . .\n"), std::string::npos) << out;

  // The engine's own move is shown the same way.
  const std::string engineOut = captureStdout([] {
    Move m;
    ASSERT_TRUE(findMove(board, "d2d4", m));
    completeEngineMove(SearchResult{m, 0});
  });
  EXPECT_NE(engineOut.find("2. ... d2d4\n"), std::string::npos) << engineOut;
  EXPECT_NE(engineOut.find(boardDiagram(board) + "Last move: 2. d4\n"), std::string::npos) << engineOut;

  EXPECT_EQ(typed("board off"), "The board is no longer shown after moves\n");
  EXPECT_EQ(typed("Nxe4"), "");
  EXPECT_EQ(typed("board"), "Usage: board on | board off - show the board and both clocks after every move\n");
}

std::string fileText(const std::string& name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The game state a saved and loaded game must bring back.
std::string gameState() {
  return boardToFen(board, game.MoveNumber) + " | " + board.gameMoveText + " | " + std::to_string(board.gameRecordCount);
}

TEST_F(Console, SavedGameLoadsBackTheSameGame) {
  for (const char* move : {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Bxc6", "dxc6", "O-O", "f6", "d4", "exd4",
                           "Nxd4", "c5", "Nb3", "Qxd1", "Rxd1"})
    ASSERT_EQ(typed(move), "") << move;
  typed("name Ada Lovelace");
  const std::string saved = gameState();
  const std::string file = path("game.pgn");
  EXPECT_EQ(typed("save " + file), "Game saved to " + file + " (17 half-moves)\n");
  const std::string pgn = fileText(file);
  for (const char* tag : {"[Event \"Casual game\"]\n", "[White \"Ada Lovelace\"]\n", "[Black \"Kelvo\"]\n",
                          "[Result \"*\"]\n", "[Round \"-\"]\n"})
    EXPECT_NE(pgn.find(tag), std::string::npos) << tag << pgn;
  EXPECT_NE(pgn.find("\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O f6 6. d4 exd4 7. Nxd4 c5 8.\nNb3 Qxd1 "
                     "9. Rxd1 *\n"),
            std::string::npos)
      << pgn;

  typed("new");
  EXPECT_EQ(typed("load " + file), "Game loaded from " + file + " (17 half-moves), Black to move\n");
  EXPECT_EQ(gameState(), saved);
  EXPECT_EQ(game.EngineSide, Light);  // the side to move is the person's
  EXPECT_EQ(typed("Be6"), "");   // and the game goes on from there
}

TEST_F(Console, SetUpPositionAndResultSurviveTheRoundTrip) {
  typed("setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 3 40");
  for (const char* move : {"Kh8", "Ra8#"}) ASSERT_EQ(typed(move), "") << move;
  const std::string saved = gameState();
  const std::string file = path("mate.pgn");
  typed("SAVE " + file);
  const std::string pgn = fileText(file);
  EXPECT_NE(pgn.find("[Result \"1-0\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 3 40\"]\n"),
            std::string::npos)
      << pgn;
  EXPECT_NE(pgn.find("\n40... Kh8 41. Ra8# 1-0\n"), std::string::npos) << pgn;
  typed("new");
  typed("load " + file);
  EXPECT_EQ(gameState(), saved);
}

// A result the position does not show is saved while the game stands where
// it was given: a "result" line, Kelvo's resignation.
TEST_F(Console, DeclaredResultsAreSavedWhereTheyWereGiven) {
  const std::string file = path("result.pgn");
  auto savedResult = [&] {
    typed("save " + file);
    const std::string pgn = fileText(file);
    const size_t at = pgn.find("[Result \"");
    return at == std::string::npos ? pgn : pgn.substr(at + 9, pgn.find('"', at + 9) - at - 9);
  };
  typed("e4");
  typed("result 0-1 {White resigns}");
  EXPECT_EQ(savedResult(), "0-1");

  game.ResignCounter = 3;  // the fourth hopeless score in a row: Kelvo, playing Black, resigns after its move
  const std::string out = captureStdout([] {
    Move m;
    ASSERT_TRUE(findMove(board, "e7e5", m));
    completeEngineMove(SearchResult{m, -20000});
  });
  EXPECT_NE(out.find("1. ... e7e5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("resign\n"), std::string::npos) << out;
  EXPECT_EQ(savedResult(), "1-0");
  typed("Nf3");  // the game went on
  EXPECT_EQ(savedResult(), "*");
  game.ResignCounter = 0;
}

TEST_F(Console, BadGameFilesChangeNothing) {
  typed("e4");
  const std::string before = gameState();
  const std::string illegal = path("illegal.pgn");
  std::ofstream(illegal) << "[Event \"x\"]\n\n1. e4 e4 *\n";
  const std::string missing = path("missing.pgn");
  EXPECT_EQ(typed("load " + missing), "Error (cannot read the game file): " + missing + "\n");
  EXPECT_EQ(typed("load " + dir_.string()), "Error (cannot read the game file): " + dir_.string() + "\n");
  EXPECT_EQ(typed("load " + illegal).rfind("Error (no PGN game: ", 0), 0u);
  EXPECT_EQ(gameState(), before);
  const std::string unwritable = path("no/such/folder/game.pgn");
  EXPECT_EQ(typed("save " + unwritable), "Error (cannot write the game file): " + unwritable + "\n");
  EXPECT_EQ(typed("load"), "Usage: load FILE - set the game to the first game of a PGN file\n");
  EXPECT_EQ(typed("save  "), "Usage: save FILE - write the game as PGN\n");
  EXPECT_EQ(gameState(), before);
}

// Without arguments "time" and "level" tell how they are used; in protocol
// mode they stay unknown commands.
TEST_F(Console, UsageOfCommandsWithoutArguments) {
  EXPECT_EQ(typed("time").rfind("Usage: time CENTISECONDS - ", 0), 0u);
  EXPECT_EQ(typed("TIME ").rfind("Usage: time CENTISECONDS - ", 0), 0u);
  EXPECT_EQ(typed("level").rfind("Usage: level MOVES MINUTES[:SECONDS] INCREMENT - ", 0), 0u);
  EXPECT_EQ(typed("level 40 5"), unknown("level 40 5"));  // arguments that do not read
  EXPECT_EQ(typed("name Mr. Time"), "");
  typed("xboard");
  EXPECT_EQ(typed("time"), "Error (unknown command): time\n");
  EXPECT_EQ(typed("level"), "Error (unknown command): level\n");
  EXPECT_EQ(typed("save x.pgn"), "Error (unknown command): save x.pgn\n");
}

// "exit" quits the console outside analysis and leaves an analysis; an
// interface's "exit" only ever leaves the analysis.
TEST_F(Console, ExitQuitsOutsideAnalysis) {
  typed("exit", ReaderStep::Quit);
  typed("analyze");
  EXPECT_TRUE(game.AnalysisMode);
  typed("EXIT");
  EXPECT_FALSE(game.AnalysisMode);
  typed("exit", ReaderStep::Quit);
  typed("xboard");
  typed("exit");
}

}  // namespace
