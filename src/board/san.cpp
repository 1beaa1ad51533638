// Standard algebraic notation: reading a move against the legal moves of the
// position, and writing one with the origin characters it needs.
#include "board/san.h"

#include <cstring>

namespace {

constexpr int ShortCastleFile = 6;  // the King's file after O-O
constexpr int LongCastleFile = 2;   // and after O-O-O

// What a move text says, before it is matched against the position.
struct SanText {
  bool castle = false;
  int castleFile = 0;  // the King's destination file
  int kind = Pawn;
  int fromFile = -1;  // -1: not given
  int fromRow = -1;
  bool capture = false;
  int to = -1;
  int promote = NoPromotion;
};

int kindOfLetter(char c, const char* letters) {
  const char* hit = c != '\0' ? std::strchr(letters, c) : nullptr;
  return hit ? static_cast<int>(hit - letters) : -1;
}

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

bool readCastle(const std::string& body, SanText& san) {
  std::string normal = body;
  for (char& c : normal)
    if (c == '0' || c == 'o') c = 'O';
  if (normal != "O-O" && normal != "O-O-O") return false;
  san.castle = true;
  san.castleFile = normal.size() == 3 ? ShortCastleFile : LongCastleFile;
  return true;
}

// Splits the text into its parts; false when it is not of the form
// [piece][file][rank][x]square[[=]promotion] or castling.
bool readSan(const std::string& text, SanText& san) {
  size_t end = text.size();
  while (end > 0 && std::strchr("+#!?", text[end - 1]) != nullptr) --end;
  std::string body = text.substr(0, end);
  if (body.empty()) return false;
  if (readCastle(body, san)) return true;

  size_t pos = 0;
  const int kind = kindOfLetter(body[0], "PNBRQK");
  if (kind > Pawn) {
    san.kind = kind;
    pos = 1;
  }
  // The promotion: a letter after the destination's rank, with or without "=".
  const int promotedUpper = kindOfLetter(body.back(), "PNBRQ");
  const int promotedLower = kindOfLetter(body.back(), "pnbrq");
  const int promoted = promotedUpper > Pawn ? promotedUpper : promotedLower;
  if (promoted > Pawn && san.kind == Pawn && body.size() >= 3) {
    body.pop_back();
    if (body.back() == '=') body.pop_back();
    if (!isRank(body.back())) return false;
    san.promote = promoted;
  }
  if (body.size() < pos + 2) return false;
  const char file = body[body.size() - 2];
  const char rank = body[body.size() - 1];
  if (!isFile(file) || !isRank(rank)) return false;
  san.to = squareFromText(&body[body.size() - 2]);

  std::string origin = body.substr(pos, body.size() - 2 - pos);
  if (!origin.empty() && origin.back() == 'x') {
    san.capture = true;
    origin.pop_back();
  }
  if (origin.size() > 2) return false;
  size_t at = 0;
  if (at < origin.size() && isFile(origin[at])) san.fromFile = origin[at++] - 'a';
  if (at < origin.size() && isRank(origin[at])) san.fromRow = '8' - origin[at++];
  return at == origin.size();
}

bool matches(const Board& board, const SanText& san, Move m) {
  if (san.castle) return (m.bits & Castle) && fileOf(m.to) == san.castleFile;
  if ((m.bits & Castle) || board.piece[m.from] != san.kind || m.to != san.to) return false;
  if (san.fromFile >= 0 && fileOf(m.from) != san.fromFile) return false;
  if (san.fromRow >= 0 && rowOf(m.from) != san.fromRow) return false;
  if (san.capture && !(m.bits & Capture)) return false;
  // A pawn's capture names the file it leaves.
  if (san.kind == Pawn && (m.bits & Capture) && san.fromFile < 0) return false;
  return (m.bits & Promotion) ? m.promote == san.promote : san.promote == NoPromotion;
}

// The origin characters that tell m apart from the other legal moves of the
// same kind of piece to the same square.
std::string disambiguation(const Board& board, Move m, const Move* legal, int count) {
  bool rival = false, sameFile = false, sameRow = false;
  for (int i = 0; i < count; ++i) {
    const Move o = legal[i];
    if (o.from == m.from || o.to != m.to || board.piece[o.from] != board.piece[m.from] || (o.bits & Castle)) continue;
    rival = true;
    sameFile |= fileOf(o.from) == fileOf(m.from);
    sameRow |= rowOf(o.from) == rowOf(m.from);
  }
  const std::string from = squareText(m.from);
  if (!rival) return "";
  if (!sameFile) return from.substr(0, 1);
  if (!sameRow) return from.substr(1, 1);
  return from;
}

}  // namespace

bool parseSan(Board& board, const std::string& text, Move& move) {
  SanText san;
  if (!readSan(text, san)) return false;
  Move legal[MaxMovesPerPosition];
  const int count = legalMoves(board, legal);
  int found = 0;
  for (int i = 0; i < count; ++i) {
    if (!matches(board, san, legal[i])) continue;
    if (++found > 1) return false;
    move = legal[i];
  }
  return found == 1;
}

bool isSanText(const std::string& text) {
  SanText san;
  return readSan(text, san);
}

std::string moveToSan(Board& board, Move m) {
  Move legal[MaxMovesPerPosition];
  const int count = legalMoves(board, legal);
  bool isLegal = false;
  for (int i = 0; i < count && !isLegal; ++i) isLegal = legal[i] == m;
  if (!isLegal) return moveToProtocolText(m);

  std::string text;
  if (m.bits & Castle) {
    text = fileOf(m.to) == ShortCastleFile ? "O-O" : "O-O-O";
  } else {
    const int kind = board.piece[m.from];
    if (kind != Pawn) {
      text += PieceLetters[kind];
      text += disambiguation(board, m, legal, count);
    } else if (m.bits & Capture) {
      text += squareText(m.from)[0];
    }
    if (m.bits & Capture) text += 'x';
    text += squareText(m.to);
    if (m.bits & Promotion) {
      text += '=';
      text += PieceLetters[m.promote];
    }
  }
  UndoRecord undo;
  makeMove(board, m, undo);
  if (inCheck(board, board.sideToMove)) {
    Move replies[MaxMovesPerPosition];
    text += legalMoves(board, replies) == 0 ? '#' : '+';
  }
  takeBack(board, m, undo);
  return text;
}
