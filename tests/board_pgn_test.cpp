// Portable game notation: the written form, reading a first game with its
// comments and variations, games written and read back, and the moves of a
// game record.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "board/pgn.h"
#include "board/san.h"
#include "board_test_helpers.h"

using namespace boardtest;

namespace {

// Writes games as PGN text, reads such text back, and rebuilds move lists from the board's game
// record. The helpers play moves on the shared board, recording each one, and collect the same
// moves in a list, so a test can compare the text, the list and the final board with one another.
// SAN has meaning only in the current position, so a move must be parsed before it is made, and
// made before the next is parsed. The board keeps the final position and record, which the tests
// of playing and recovering games rely on.
PgnGame gameOf(const std::vector<std::string>& moves, const std::string& fen = "") {
  PgnGame pgn;
  pgn.fen = fen;
  if (fen.empty()) {
    resetBoard(board);
  } else {
    // The checks here are EXPECT because a fatal gtest assertion returns without a value, which a
    // function returning a game cannot do.
    EXPECT_TRUE(loadFen(board, fen)) << fen;
  }
  for (const std::string& text : moves) {
    Move m;
    UndoRecord undo;
    EXPECT_TRUE(parseSan(board, text, m)) << text;
    makeMove(board, m, undo);
    recordGameMove(board, m);
    pgn.moves.push_back(m);
  }
  return pgn;
}

// Up to plies random legal moves from the board's position, played on it.
std::vector<Move> randomGame(std::mt19937& rng, int plies) {
  std::vector<Move> moves;
  for (int ply = 0; ply < plies; ++ply) {
    Move legal[MaxMovesPerPosition];
    const int count = legalMoves(board, legal);
    // Mate or stalemate ends the game early, so the result may be shorter than plies.
    if (count == 0) break;
    // For a given seed mt19937 yields the same numbers on every platform, so the games repeat from
    // run to run as long as legalMoves keeps its order.
    const Move m = legal[rng() % static_cast<unsigned>(count)];
    UndoRecord undo;
    makeMove(board, m, undo);
    recordGameMove(board, m);
    moves.push_back(m);
  }
  return moves;
}

// A space follows every move, the last included, which is why the expected strings end with one.
std::string texts(const std::vector<Move>& moves) {
  std::string out;
  for (const Move& m : moves) out += moveToProtocolText(m) + ' ';
  return out;
}

}  // namespace

// The seven roster tags come first in fixed order, with question marks where nothing was set;
// other tags such as Annotator follow. Result is filled from pgn.result, which also closes the
// movetext, and quotes inside a value are escaped with a backslash.
TEST(BoardPgn, WritesTheRosterMovesAndResult) {
  PgnGame pgn = gameOf({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Bxc6", "dxc6", "O-O", "Qd4"});
  setPgnTag(pgn, "White", "Kelvo");
  setPgnTag(pgn, "Black", "A \"quoted\" name");
  setPgnTag(pgn, "Annotator", "nobody");
  setPgnTag(pgn, "White", "Kelvo 1.22");  // replaces
  pgn.result = "1/2-1/2";
  EXPECT_EQ(writePgn(pgn),
            "[Event \"?\"]\n"
            "[Site \"?\"]\n"
            "[Date \"????.??.??\"]\n"
            "[Round \"?\"]\n"
            "[White \"Kelvo 1.22\"]\n"
            "[Black \"A \\\"quoted\\\" name\"]\n"
            "[Result \"1/2-1/2\"]\n"
            "[Annotator \"nobody\"]\n"
            "\n"
            "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O Qd4 1/2-1/2\n");
}

// Black moves first at move 40, so the text opens with "40..." and White's reply starts 41. SetUp
// and FEN come from pgn.fen without being set as tags.
TEST(BoardPgn, WritesASetUpPositionWithItsMoveNumber) {
  const std::string fen = "4k3/P7/8/8/8/8/6p1/4K2R b K - 0 40";
  const PgnGame pgn = gameOf({"gxh1=Q+", "Ke2", "Qh5+", "Kd3", "Kd7", "a8=N"}, fen);
  EXPECT_EQ(writePgn(pgn),
            "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n"
            "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n"
            "40... gxh1=Q+ 41. Ke2 Qh5+ 42. Kd3 Kd7 43. a8=N *\n");
  // A game without moves is its result alone.
  EXPECT_TRUE(writePgn(PgnGame{}).ends_with("[Result \"*\"]\n\n*\n"));
}

TEST(BoardPgn, ReadsTheMainLineOfTheFirstGame) {
  // Brackets inside a quoted tag value, a semicolon and parentheses inside braces, and a variation
  // nested in another must not confuse the reader. The "2... Nf6" belongs to the line comment, so
  // Black's second move stays Nc6. Reading stops at the first result marker, leaving the second
  // game alone.
  const std::string text =
      "% an escape line is skipped\n"
      "[Event \"Test [match]\"]\n"
      "[White \"Someone \\\"quoted\\\"\"]\n"
      "[Result \"0-1\"]\n"
      "\n"
      "1.e4 {best by test; (so they say)} e5 2. Nf3 $1 Nc6 ; a line comment 2... Nf6\n"
      "3. Bb5 (3. Bc4 Bc5 (3... Nf6 {the two knights}) 4. c3) 3... a6!? 4.Ba4\n"
      "Nf6 5. O-O Be7 1-0\n"
      "\n"
      "[Event \"second\"]\n1. d4 d5 0-1\n";
  PgnGame pgn;
  std::string error;
  ASSERT_TRUE(readPgn(text, pgn, error)) << error;
  EXPECT_EQ(pgnTag(pgn, "Event"), "Test [match]");
  EXPECT_EQ(pgnTag(pgn, "White"), "Someone \"quoted\"");
  EXPECT_EQ(pgn.result, "1-0");  // the marker, not the tag
  EXPECT_TRUE(pgn.fen.empty());
  EXPECT_EQ(texts(pgn.moves), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 ");
}

TEST(BoardPgn, ReadsAFenAndTakesTheResultTagWithoutAMarker) {
  const std::string text =
      "[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/6p1/4K2R b K - 0 40\"]\n[Result \"0-1\"]\n\n40... gxh1=Q+ 41. Ke2\n";
  PgnGame pgn;
  std::string error;
  ASSERT_TRUE(readPgn(text, pgn, error)) << error;
  EXPECT_EQ(pgn.fen, "4k3/P7/8/8/8/8/6p1/4K2R b K - 0 40");
  EXPECT_EQ(pgn.result, "0-1");
  EXPECT_EQ(texts(pgn.moves), "g2h1q e1e2 ");
  // The same object is read into again, so the earlier game has to be cleared: two moves rather
  // than four, and "*" in place of the old "0-1", as this text has neither tag nor marker.
  ASSERT_TRUE(readPgn("1. e4 e5", pgn, error)) << error;
  EXPECT_EQ(pgn.result, "*");
  EXPECT_EQ(pgn.moves.size(), 2u);
}

// The error names the offending item: the move as it was typed, the name of the tag, or the whole
// FEN. A missing closing quote and a missing closing bracket give the same message.
TEST(BoardPgn, RefusesBadTagsPositionsAndMoves) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1. e4 e5 2. Ke3 *", "not a legal move: Ke3"},
      {"1. e4 e5 2. Nc3 Nc6 3. Ne2 *", "not a legal move: Ne2"},  // ambiguous
      {"1. e4 e5 2. e2e4 *", "not a legal move: e2e4"},
      {"[White \"unterminated]\n1. e4 *", "malformed tag: White"},
      {"[White \"x\"\n1. e4 *", "malformed tag: White"},
      {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n*", "position does not load: 8/8/8/8/8/8/8/8 w - - 0 1"},
  };
  for (const Case& c : cases) {
    PgnGame pgn;
    std::string error;
    EXPECT_FALSE(readPgn(c.text, pgn, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Random games, from the initial position and from set-up ones, written and
// read back: the same moves, tags and result, and playing them gives the
// same position. The movetext keeps to its line length.
TEST(BoardPgn, GamesWrittenAndReadBackAreTheSame) {
  std::mt19937 rng(20);
  const char* starts[] = {"", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 17"};
  // Twelve rounds pair each of the three starts with both results, twice over. The third start has
  // Black to move at move 17, which exercises the "17..." form.
  for (int round = 0; round < 12; ++round) {
    const std::string fen = starts[round % 3];
    if (fen.empty()) {
      resetBoard(board);
    } else {
      ASSERT_TRUE(loadFen(board, fen));
    }
    PgnGame pgn;
    pgn.fen = fen;
    pgn.moves = randomGame(rng, 300);
    pgn.result = round % 2 ? "1-0" : "*";
    setPgnTag(pgn, "Event", "round " + std::to_string(round));
    // Taken while the board still holds the played game; the replay below overwrites it.
    const std::string finalFen = boardToFen(board);
    const std::string text = writePgn(pgn);

    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 79u) << line;

    PgnGame read;
    std::string error;
    ASSERT_TRUE(readPgn(text, read, error)) << error << "\n" << text;
    EXPECT_EQ(read.fen, fen);
    EXPECT_EQ(texts(read.moves), texts(pgn.moves));
    EXPECT_EQ(read.result, pgn.result);
    EXPECT_EQ(pgnTag(read, "Event"), "round " + std::to_string(round));
    // The board still stands at the end of the random game here, so playPgnGame has to set up the
    // starting position itself.
    ASSERT_TRUE(playPgnGame(board, read));
    EXPECT_EQ(boardToFen(board), finalFen);
    // The record holds the starting position as entry 0, hence one more entry than moves.
    EXPECT_EQ(board.gameRecordCount, static_cast<int>(pgn.moves.size()) + 1);
  }
}

// Moves before the illegal one stay played: the start, e4 and e5 make three entries. If the FEN
// does not load, the board is left as it was.
TEST(BoardPgn, PlayingAGameStopsAtAnIllegalMove) {
  PgnGame pgn = gameOf({"e4", "e5"});
  pgn.moves.push_back(pgn.moves[0]);  // e2e4 again
  EXPECT_FALSE(playPgnGame(board, pgn));
  EXPECT_EQ(board.gameRecordCount, 3);
  pgn.fen = "8/8/8/8/8/8/8/8 w - - 0 1";
  const std::string before = boardToFen(board);
  EXPECT_FALSE(playPgnGame(board, pgn));
  EXPECT_EQ(boardToFen(board), before);
}

TEST(BoardPgn, RecoversTheMovesOfAGameRecord) {
  // Castling, captures, en passant, a promotion and take-backs.
  const PgnGame played = gameOf({"e4", "d5", "e5", "f5", "exf6", "Nc6", "fxg7", "Bd7", "gxh8=N", "Qc8", "Bb5"});
  // Taking back Bb5 and Qc8 shortens the record but not the list in played, so the comparison
  // below leaves off its last two moves.
  popGameMove(board);
  popGameMove(board);
  PgnGame pgn;
  ASSERT_TRUE(recordedGame(board, 1, pgn));
  EXPECT_TRUE(pgn.fen.empty());
  EXPECT_EQ(texts(pgn.moves), texts({played.moves.begin(), played.moves.end() - 2}));

  const std::string fen = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 30";
  const PgnGame fromFen = gameOf({"O-O-O", "O-O", "Rd1", "Raxd1"}, fen);
  // The second argument is the move number of the starting position; 30 matches the FEN, so it
  // comes back unchanged, move counter included.
  ASSERT_TRUE(recordedGame(board, 30, pgn));
  EXPECT_EQ(pgn.fen, fen);
  EXPECT_EQ(texts(pgn.moves), texts(fromFen.moves));

  // The initial position at another move number is written as a set-up one.
  resetBoard(board);
  ASSERT_TRUE(recordedGame(board, 5, pgn));
  EXPECT_EQ(pgn.fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 5");

  // A side to move changed by hand is no move: the moves before it are kept.
  gameOf({"e4", "e5"});
  // The last entry is changed together with the board so that the two agree. Entries 1 and 2 then
  // both have Dark to move, and no legal move leads from one to the other, so recovery stops after
  // e2e4.
  board.sideToMove = Dark;
  board.GameRecord[board.gameRecordCount - 1].sideToMove = Dark;
  PgnGame partial;
  EXPECT_FALSE(recordedGame(board, 1, partial));
  EXPECT_EQ(texts(partial.moves), "e2e4 ");
}

// Random texts of movetext characters: the readers refuse or accept without
// reading outside their input, and what they accept is legal.
TEST(BoardPgn, RandomTextIsReadOrRefusedCleanly) {
  std::mt19937 rng(7);
  const std::string alphabet = "NBRQKabcdefgh12345678xO0-=+#!?.{}();$[]\"\\% \n*/";
  for (int round = 0; round < 3000; ++round) {
    // Odd rounds begin with a sound opening so that the random characters meet a game already
    // under way; even rounds are random from the first character.
    std::string text = round % 2 ? "1. e4 e5 2. " : "";
    for (int n = static_cast<int>(rng() % 24); n > 0; --n) text += alphabet[rng() % alphabet.size()];
    PgnGame pgn;
    std::string error;
    if (readPgn(text, pgn, error)) {
      EXPECT_TRUE(playPgnGame(board, pgn)) << text;
    } else {
      EXPECT_FALSE(error.empty()) << text;
    }
    // Reading or replaying may have left another position on the board, and the word below is
    // meant to be tried in the initial one.
    resetBoard(board);
    Move m{};
    // The length test guards the subtraction: for a text of 4 characters, 4 - 6 would wrap to a
    // huge unsigned position and substr would throw.
    const std::string word = text.substr(text.size() > 6 ? text.size() - 6 : 0);
    if (parseSan(board, word, m)) {
      EXPECT_TRUE(isLegalMove(board, m)) << word;
    }
  }
}
