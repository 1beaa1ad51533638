// Coordinate move notation, written and read.
#include <cctype>
#include <cstring>

#include "board/board.h"

namespace {

// Turns squares and moves into coordinate text such as e2e4, reads such text back, and finds the
// generated move it stands for. Parsing checks only the form of the text; findMove then supplies
// the full move from the generator's list, including its bits. Generated moves can still be
// illegal, so the legality functions try them with makeMove and undo each accepted one with
// takeBack.
constexpr int MoveTextLength = 4;
constexpr int PromotedMoveTextLength = 5;

}  // namespace

std::string squareText(int sq) {
  std::string text(2, ' ');
  text[0] = static_cast<char>('a' + fileOf(sq));
  // Row 0 is rank 8, so the digit falls as the row grows: row 4 gives '4', row 7 gives '1'.
  text[1] = static_cast<char>('0' + 8 - rowOf(sq));
  return text;
}

std::string moveToText(Move move) { return squareText(move.from) + squareText(move.to); }

std::string moveToProtocolText(Move move) {
  std::string text = moveToText(move);
  if ((move.bits & Promotion) && move.promote >= Knight && move.promote <= Queen)
    text += static_cast<char>(std::tolower(static_cast<unsigned char>(PieceLetters[move.promote])));
  return text;
}

// Does no checking of its own; parseMoveText validates the four characters first. "e4" gives 4 + 8
// * 4 = 36.
int squareFromText(const char* text) { return (text[0] - 'a') + 8 * ('8' - text[1]); }

bool isFileLetter(const std::string& text) { return text.size() == 1 && text[0] >= 'a' && text[0] <= 'h'; }

bool isRankDigit(const std::string& text) { return text.size() == 1 && text[0] >= '1' && text[0] <= '8'; }

int pieceFromLetter(const std::string& text) {
  static constexpr const char* Letters = "pnbrqk";
  // strchr also matches the terminator, so a null character would otherwise come back as index 6.
  if (text.size() != 1 || text[0] == '\0') return -1;
  const char* hit = std::strchr(Letters, text[0]);
  return hit ? static_cast<int>(hit - Letters) : -1;
}

bool parseMoveText(const std::string& token, int& from, int& to, int& promote) {
  if (token.size() < MoveTextLength || token.size() > PromotedMoveTextLength) return false;
  for (int i = 0; i < MoveTextLength; ++i) {
    const std::string c(1, token[i]);
    if (i % 2 == 0 ? !isFileLetter(c) : !isRankDigit(c)) return false;
  }
  int kind = -1;
  if (token.size() == PromotedMoveTextLength) {
    kind = pieceFromLetter(std::string(1, token[4]));
    // Only n, b, r and q pass; from, to and promote are still unwritten on every failure.
    if (kind == Pawn || kind == King || kind < 0) return false;
  }
  from = squareFromText(token.c_str());
  to = squareFromText(token.c_str() + 2);
  promote = kind;
  return true;
}

bool findMove(const Board& board, int from, int to, int promote, Move& found) {
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  for (int i = 0; i < count; ++i) {
    const Move& g = list[i].move;
    if (g.from != from || g.to != to) continue;
    if (promote != AnyPromotion && g.promote != promote) continue;
    found = g;
    return true;
  }
  return false;
}

bool findMove(const Board& board, const std::string& text, Move& found) {
  int from, to, promote;
  // Short-circuiting keeps findMove from reading the three values when parsing failed and left
  // them unset.
  return parseMoveText(text, from, to, promote) && findMove(board, from, to, promote, found);
}

bool isLegalMove(Board& board, Move m) {
  Move found;
  // Matching squares and promotion are not enough: the generated move must also compare equal to
  // m.
  if (m.from >= OffBoard || !findMove(board, m.from, m.to, m.promote, found) || !(found == m)) return false;
  UndoRecord undo;
  if (!makeMove(board, found, undo)) return false;
  takeBack(board, found, undo);
  return true;
}

bool firstLegalMove(Board& board, Move& legal) {
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    if (!makeMove(board, list[i].move, undo)) continue;
    takeBack(board, list[i].move, undo);
    legal = list[i].move;
    return true;
  }
  return false;
}

// Legal moves keep the generator's order; out needs room for up to MaxMovesPerPosition of them.
int legalMoves(Board& board, Move* out) {
  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  int legal = 0;
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    if (!makeMove(board, list[i].move, undo)) continue;
    takeBack(board, list[i].move, undo);
    out[legal++] = list[i].move;
  }
  return legal;
}
