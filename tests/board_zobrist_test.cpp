// Position keys: the key after a move equals the key computed afresh, en
// passant counts only when the capture is legal, and distinct positions of
// the perft trees get distinct keys.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "board/board.h"
#include "board/zobrist.h"
#include "support.h"

namespace {

// Whether the board's position has a legal en passant capture.
bool hasLegalEnPassant() {
  ScoredMove moves[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, moves, count);
  for (int i = 0; i < count; ++i) {
    if (!(moves[i].move.bits & EnPassant)) continue;
    UndoRecord undo;
    if (makeMove(board, moves[i].move, undo)) {
      takeBack(board, moves[i].move, undo);
      return true;
    }
  }
  return false;
}

// What a key must tell apart: the squares, the side, the castling field and
// the en passant square when it counts.
std::string positionText(const Position& pos) {
  std::string text;
  for (int sq = 0; sq < OffBoard; ++sq) text += static_cast<char>('0' + 8 * pos.color[sq] + pos.piece[sq]);
  return text + ' ' + std::to_string(pos.sideToMove) + ' ' + std::to_string(pos.castleRights & CastlingKeyMask) +
         ' ' + std::to_string(keyedEnPassantSquare(pos));
}

struct TreeCheck {
  std::unordered_map<uint64_t, std::string> seen;
  int nodes = 0;
  int enPassantNodes = 0;

  // At one node: the en passant rule, the null move, and every legal move's
  // key after it against the key of the position it leaves.
  bool visit() {
    const Position before = board;
    const uint64_t key = positionKey(before);
    ++nodes;
    const bool legalEnPassant = hasLegalEnPassant();
    EXPECT_EQ(keyedEnPassantSquare(before) >= 0, legalEnPassant) << boardToFen(board);
    enPassantNodes += legalEnPassant;
    const auto [at, fresh] = seen.emplace(key, positionText(before));
    EXPECT_TRUE(fresh || at->second == positionText(before)) << "key collision at " << boardToFen(board);

    Position passed = before;
    passed.sideToMove ^= 1;
    passed.enPassantSquare = -1;
    EXPECT_EQ(keyAfterNullMove(before, key), positionKey(passed)) << boardToFen(board);

    ScoredMove moves[MaxMovesPerPosition];
    int count = 0;
    generateMoves(board, moves, count);
    for (int i = 0; i < count; ++i) {
      const Move m = moves[i].move;
      UndoRecord undo;
      if (!makeMove(board, m, undo)) continue;
      const uint64_t made = positionKey(board);
      takeBack(board, m, undo);
      EXPECT_EQ(keyAfter(before, m, key), made) << boardToFen(board) << " " << moveToProtocolText(m);
      if (::testing::Test::HasFailure()) return false;
    }
    return true;
  }
};

}  // namespace

TEST(BoardZobrist, IncrementalKeysMatchFullKeysOverPerftTrees) {
  TreeCheck check;
  for (const testsupport::PerftCase& c : testsupport::perftCases()) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    // The deepest tree of at most about 100,000 leaves below the visited nodes.
    int depth = 1;
    while (depth < static_cast<int>(c.counts.size()) && c.counts[depth] <= 100'000) ++depth;
    testsupport::walkTree(depth, [&] { return check.visit(); });
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(check.nodes, 100'000);
  EXPECT_GT(check.enPassantNodes, 100);  // the trees reach en passant captures, pinned ones too
}

TEST(BoardZobrist, EnPassantCountsOnlyWhenTheCaptureIsLegal) {
  struct Case {
    const char* fen;
    const char* keyed;  // the keyed square, "-" for none
  };
  const Case cases[] = {
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "d6"},  // exd6 can be played
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "-"},  // no pawn beside d5
      {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "-"},                                // both pawns leave the rank: check
      {"8/8/4B3/8/2pP4/1k6/8/7K b - d3 0 1", "-"},                             // c4 is pinned off the diagonal
      {"8/8/8/1k6/2pP4/8/8/5B1K b - d3 0 1", "d3"},                            // the capture stays on the pin line
      {"8/8/8/4k3/3Pp3/8/8/K7 b - d3 0 1", "d3"},                              // takes the checking pawn
      {"8/8/8/8/3Pp2k/8/8/K6R b - d3 0 1", "-"},                               // the rook's check remains
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(loadFen(board, c.fen)) << c.fen;
    const int expected = c.keyed[0] == '-' ? -1 : squareFromText(c.keyed);
    EXPECT_EQ(keyedEnPassantSquare(board), expected) << c.fen;
    EXPECT_EQ(expected >= 0, hasLegalEnPassant()) << c.fen;
    // Without the en passant square the key differs exactly when it counted.
    Position without = board;
    without.enPassantSquare = -1;
    EXPECT_EQ(positionKey(without) != positionKey(board), expected >= 0) << c.fen;
  }
}
