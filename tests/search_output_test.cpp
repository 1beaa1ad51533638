// The thinking line, the hint and what completing the engine's move prints.
#include <regex>

#include "base/platform.h"
#include "search_fixture.h"

using namespace searchtest;

namespace {

Move move(int from, int to, int promote = NoPromotion) {
  Move m;
  m.from = static_cast<uint8_t>(from);
  m.to = static_cast<uint8_t>(to);
  m.promote = static_cast<uint8_t>(promote);
  m.bits = promote == NoPromotion ? 0 : PawnMove | Promotion;
  return m;
}

// A root PV of the generated moves of the line (e2e4 e7e5 g1f3 by default)
// from the position on the board, the search's root, at depth 3.
void setPv(int score, const std::vector<std::string>& line = {"e2e4", "e7e5", "g1f3"}) {
  searchThread.searcher.rootPosition = board;
  searchThread.searcher.pvLength[0] = static_cast<int>(line.size());
  for (size_t k = 0; k < line.size(); ++k) {
    const Move m = findMove(line[k]);
    UndoRecord undo;
    ASSERT_TRUE(makeMove(board, m, undo)) << line[k];
    searchThread.searcher.pv[0][k] = {m, k == 0 ? score : 0};
  }
  static_cast<Position&>(board) = searchThread.searcher.rootPosition;
  searchThread.searcher.iterationDepth = 3;
  searchThread.stats.Nodes = 1234;
}

SearchResult result(const std::string& text, int score) {
  SearchResult r;
  r.move = findMove(text);
  r.score = score;
  return r;
}

PollResult poll(int type) {
  EngineMessage* m = new EngineMessage(type);
  const PollResult r = HandleMessageWhileThinking(m);
  delete m;
  return r;
}

std::string thinking(bool force) {
  return captureStdout([&] { searchThread.PrintThinking(force); });
}

// What completing the engine's move with this move and score prints.
std::string complete(const std::string& text, int score) {
  const SearchResult r = result(text, score);
  return captureStdout([&] { completeEngineMove(r); });
}

bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace

TEST(SearchOutput, ThinkingLinePrintsOnlyWhenThePvChanges) {
  setUpPosition(Start);
  setPv(338);
  EXPECT_TRUE(std::regex_match(thinking(false), std::regex(" 3  33 [0-9]+ 1234 e2e4 e7e5 g1f3 \n")));
  EXPECT_EQ(thinking(false), "");  // unchanged
  EXPECT_NE(thinking(true), "");   // forced
  setPv(338, {"e2e4", "e7e5", "b1c3"});
  EXPECT_TRUE(std::regex_match(thinking(false), std::regex(" 3  33 [0-9]+ 1234 e2e4 e7e5 b1c3 \n")));
  searchThread.searcher.pvLength[0] = 2;
  EXPECT_TRUE(std::regex_match(thinking(false), std::regex(" 3  33 [0-9]+ 1234 e2e4 e7e5 \n")));
  searchThread.searcher.pvLength[0] = 0;
  EXPECT_EQ(thinking(true), "");  // no PV, nothing to print

  // Mate in one for the engine shows as 10000; promotions carry their letter;
  // while pondering the line starts with the predicted move.
  setUpPosition("8/4P1k1/8/8/8/8/6K1/8 w - - 0 1");
  setPv(102400, {"e7e8n", "g7g6", "g2g3"});
  searchThread.Pondering = true;
  searchThread.searcher.ponderMove = move(51, 35);
  EXPECT_TRUE(std::regex_match(thinking(true), std::regex(" 3 10000 [0-9]+ 1234 d2d4 e7e8n g7g6 g2g3 \n")));
  searchThread.PonderHit = true;
  EXPECT_TRUE(std::regex_match(thinking(true), std::regex(" 3 10000 [0-9]+ 1234 e7e8n g7g6 g2g3 \n")));
  searchThread.Pondering = searchThread.PonderHit = false;
}

TEST(SearchOutput, PrintedPvStopsBeforeItsFirstUnplayableMove) {
  // The PV table can keep a move of an earlier line at a deeper ply: the line
  // printed stops before it, the PV itself stays, and the board (inside the
  // search tree when the heartbeat prints) is left as it was.
  setUpPosition(Start);
  const Move knight = findMove("g1f3");
  const Move pawn = findMove("e2e4");
  setPv(338, {"e2e4", "e7e5", "d2d4", "d7d5"});
  searchThread.searcher.pv[0][2].move = knight;  // from another line, still playable after e2e4 e7e5
  searchThread.searcher.pv[0][3].move = pawn;  // not a move of Black
  playGameMoves({"e2e4"});
  const Position inTree = board;
  EXPECT_TRUE(std::regex_match(thinking(true), std::regex(" 3  33 [0-9]+ 1234 e2e4 e7e5 g1f3 \n")));
  EXPECT_TRUE(board == inTree);
  EXPECT_EQ(searchThread.searcher.pvLength[0], 4);
  searchThread.searcher.pv[0][1].move = pawn;  // unplayable at once after the first move
  EXPECT_TRUE(std::regex_match(thinking(true), std::regex(" 3  33 [0-9]+ 1234 e2e4 \n")));
  searchThread.searcher.pv[0][0].move.bits ^= Capture;  // a root move the root does not have: nothing to print
  EXPECT_EQ(thinking(true), "");
}

TEST(SearchOutput, HintDuringASearchIsOnlyAMoveOfTheGamePosition) {
  setUpPosition(Start);  // the reset leaves no PV
  EXPECT_EQ(HintMove().from, 255);
  PollResult r = PollResult::Abort;
  EXPECT_EQ(captureStdout([&] { r = poll(Hint); }), "");
  EXPECT_EQ(r, PollResult::Continue);
  // The engine's own search: its expected reply is a move of the other side,
  // not of the game position at the root, wherever the search's board is in the tree.
  setPv(0);
  EXPECT_EQ(moveToText(HintMove()), "e7e5");
  UndoRecord undo;
  ASSERT_TRUE(makeMove(searchThread.board, findMove("d2d4"), undo));
  EXPECT_EQ(captureStdout([&] { r = poll(Hint); }), "");
  EXPECT_EQ(r, PollResult::Continue);
  // Pondering: the predicted move, a move of the game position (the opponent
  // to move), with its promotion letter; once the opponent played it, nothing.
  setUpPosition("8/1P4k1/8/8/8/8/6K1/8 w - - 0 1");
  playGameMoves({"b7b8r"});
  searchThread.Pondering = true;
  searchThread.searcher.ponderMove = move(9, 1, Rook);
  EXPECT_EQ(captureStdout([&] { r = poll(Hint); }), "Hint: b7b8r\n");
  searchThread.PonderHit = true;
  EXPECT_EQ(captureStdout([&] { r = poll(Hint); }), "");
  searchThread.Pondering = searchThread.PonderHit = false;
}

TEST(SearchOutput, BoardWhilePonderingIsTheGamePosition) {
  // The ponder search's root holds the predicted reply, recorded (a capture
  // closes up the piece lists): "d" shows the game position before it, with a
  // clean audit, and leaves the game board and the search's board in the tree
  // as they were.
  setUpPosition("rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2");
  const std::string game = captureStdout([&] { poll(PrintBoard); });
  playGameMoves({"e4d5"});
  const std::string root = captureStdout([&] { poll(PrintBoard); });
  EXPECT_NE(root, game);
  searchThread.Pondering = true;
  copyBoard(searchThread.board, board);
  UndoRecord undo;
  ASSERT_TRUE(makeMove(searchThread.board, findMove("d8d5"), undo));
  const Position inTree = searchThread.board;
  const Position atRoot = board;
  const std::string shown = captureStdout([&] { poll(PrintBoard); });
  EXPECT_EQ(shown, game);
  EXPECT_NE(shown.find("Board Audit Result: clean"), std::string::npos) << shown;
  EXPECT_TRUE(searchThread.board == inTree);
  EXPECT_TRUE(board == atRoot);
  searchThread.PonderHit = true;  // the opponent played it: the root is the game position
  EXPECT_EQ(captureStdout([&] { poll(PrintBoard); }), root);
  searchThread.Pondering = searchThread.PonderHit = false;
}

TEST(SearchOutput, MoveLineCarriesThePromotionLetterAndCountsMoves) {
  setUpPosition("8/4P1k1/8/8/8/8/6K1/8 w - - 0 1");
  EngineSide = Light;
  MoveNumber = 1;
  ResignCounter = 0;
  const std::string text = complete("e7e8n", 500);
  EXPECT_TRUE(startsWith(text, "1. ... e7e8n\nScore: ")) << text;
  EXPECT_NE(text.find("Score: 0.49 Evals/Nodes: "), std::string::npos) << text;
  EXPECT_EQ(MoveNumber, 1);  // white moved: still move 1
  EXPECT_EQ(board.piece[4], Knight);

  EngineSide = Dark;
  EXPECT_TRUE(startsWith(complete("g7g6", 0), "1. ... g7g6\nScore: "));
  EXPECT_EQ(MoveNumber, 2);
}

TEST(SearchOutput, ResignsAfterFourHopelessScoresAndResetsOnARecovery) {
  setUpPosition("7k/8/8/8/8/8/8/K1Q5 b - - 0 1");
  EngineSide = Dark;
  EngineActive = true;
  ResignCounter = 0;
  const char* const moves[] = {"h8g8", "g8h8", "h8g8", "g8h8", "h8g8", "g8h8", "h8g8", "g8h8"};
  const char* const opponent[] = {"a1a2", "a2a1", "a1a2", "a2a1", "a1a2", "a2a1", "a1a2"};
  auto engineMove = [&](int i, int score) {
    const std::string text = complete(moves[i], score);
    if (i < 7) playGameMoves({opponent[i]});
    return text.substr(text.find('\n') + 1, text.find("Score:") - text.find('\n') - 1);
  };
  EXPECT_EQ(engineMove(0, -20000), "Kelvo score below resign threshold once\n");
  EXPECT_EQ(engineMove(1, -20000), "Kelvo score below resign threshold twice\n");
  EXPECT_EQ(engineMove(2, -15000),
            "\nKelvo score above resign threshold\n\resign counter reset\n");
  EXPECT_EQ(engineMove(3, -20000), "Kelvo score below resign threshold once\n");
  EXPECT_EQ(engineMove(4, -20000), "Kelvo score below resign threshold twice\n");
  EXPECT_EQ(engineMove(5, -20000), "Kelvo score below resign threshold three times\n");
  EXPECT_TRUE(EngineActive);
  EXPECT_EQ(engineMove(6, -20000),
            "score below resign threshold four times\n"
            "Kelvo decides it's time to call it a day!\n"
            "Kelvo resigns\n"
            "resign\n");
  EXPECT_FALSE(EngineActive);
  EXPECT_EQ(ResignCounter, 4);
  EngineActive = true;  // switched on again: a fifth bad score prints nothing
  EXPECT_EQ(engineMove(7, -20000), "");
  EXPECT_EQ(ResignCounter, 4);
  ResignCounter = 0;
  EngineActive = true;
}

TEST(SearchOutput, GameEndsAreAnnounced) {
  setUpPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  EngineSide = Light;
  ResignCounter = 0;
  std::string text = complete("a1a8", 102400);
  EXPECT_TRUE(startsWith(text, "1. ... a1a8\n1-0 {White mates}\nScore: 100.00 ")) << text;
  EXPECT_FALSE(EngineActive);
  EXPECT_EQ(board.gameRecordCount, 2);  // the mating move is recorded

  SearchResult none;
  none.move = move(255, 0);
  none.score = -103424;
  EngineActive = true;
  text = captureStdout([&] { completeEngineMove(none); });
  EXPECT_TRUE(startsWith(text, "0-1 {Black mates}\nScore: -101.00 ")) << text;
  EXPECT_FALSE(EngineActive);
  // Mated whatever the score (a fifty-move counter past 100 holds the root at 0).
  none.score = 0;
  EngineActive = true;
  text = captureStdout([&] { completeEngineMove(none); });
  EXPECT_TRUE(startsWith(text, "0-1 {Black mates}\nScore: 0.00 ")) << text;
  setUpPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EngineSide = Dark;
  EXPECT_TRUE(startsWith(captureStdout([&] { completeEngineMove(none); }), "1/2-1/2 {Stalemate}\nScore: 0.00 "));
  EngineActive = true;
}

TEST(SearchOutput, StatusLineShowsTimeNodesDepthAndRootMoves) {
  setUpPosition(Start);
  searchThread.searcher.startClock = elapsedMs();
  searchThread.stats.Nodes = 777;
  searchThread.searcher.iterationDepth = 5;
  searchThread.searcher.rootMovesLeft = 12;
  searchThread.searcher.rootMoveCount = 20;
  EXPECT_TRUE(std::regex_match(captureStdout(PrintSearchStatus), std::regex("stat01: [0-9]+ 777 5 12 20\n")));
}

// Thinking lines printed from inside the tree (a heartbeat every 64 nodes,
// each replaying the line on the board) leave the search exactly as it is
// with them off: same nodes, score and move.
TEST(SearchOutput, PrintingThinkingLinesChangesNoNodeCount) {
  const int savedMask = searchThread.heartbeatMask;
  searchThread.heartbeatMask = 63;
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/8/4k3/3p4/3P4/4K3/8/R6r w - - 0 1", "8/1P4k1/8/8/8/8/6K1/1r6 w - - 0 1"}) {
    SearchResult quiet{}, posted{};
    setUpPosition(fen);
    quiet = searchToDepth(4);
    const int64_t quietNodes = searchThread.stats.Nodes;
    setUpPosition(fen);
    searchThread.PostMode = true;
    captureStdout([&posted] { posted = searchToDepth(4); });
    searchThread.PostMode = false;
    EXPECT_EQ(searchThread.stats.Nodes, quietNodes) << fen;
    EXPECT_EQ(posted.score, quiet.score) << fen;
    EXPECT_TRUE(posted.move == quiet.move) << fen;
  }
  searchThread.heartbeatMask = savedMask;
}
