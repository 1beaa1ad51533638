// Forsyth-Edwards text in and out; positions are set up through the edit operations.
#include <cctype>
#include <memory>
#include <sstream>

#include "board/board.h"
#include "base/output.h"

namespace {

// Converts between position text and a Board. Loading runs in stages: parseFen fills a FenPosition
// without touching the board, plausible rejects impossible material, and setUp then writes the
// board through clearBoard and putPiece. Only then can the check test run, so loadFen keeps a copy
// to restore if that test fails. boardToFen goes the other way, reading the squares and state
// fields directly.
constexpr int MaxPiecesPerColour = 16;
constexpr int Rank6Row = 2, Rank3Row = 5;

struct FenPosition {
  int colour[64];
  int kind[64];
  int side = Light;
  int castle = 0;
  int enPassant = -1;
  int fifty = 0;
  int fullMove = 1;
};

// The limit of six digits keeps std::stoi within int range; on failure value keeps what it held.
bool parseCount(const std::string& text, int& value) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  value = std::stoi(text);
  return true;
}

// Rows run from rank 8 down, so row 6 of "4P3" skips four files and puts a light pawn on 6 * 8 + 4
// = 52. Each row must fill exactly eight files, and there must be eight rows.
bool parsePlacement(const std::string& text, FenPosition& pos) {
  for (int sq = 0; sq < 64; ++sq) pos.colour[sq] = pos.kind[sq] = Empty;
  int row = 0, file = 0;
  for (char c : text) {
    if (c == '/') {
      if (file != 8 || row == 7) return false;
      ++row;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return false;
    } else {
      const char* hit = std::strchr(PieceLetters, std::toupper(static_cast<unsigned char>(c)));
      // strchr also matches the terminating zero of the letters, so a zero character in the text
      // needs its own test.
      if (hit == nullptr || c == '\0' || file >= 8) return false;
      const int sq = row * 8 + file++;
      pos.kind[sq] = static_cast<int>(hit - PieceLetters);
      pos.colour[sq] = std::isupper(static_cast<unsigned char>(c)) ? Light : Dark;
    }
  }
  return row == 7 && file == 8;
}

bool parseCastling(const std::string& text, int& rights) {
  rights = 0;
  if (text == "-") return true;
  for (char c : text) {
    const char* hit = std::strchr("KQkq", c);
    if (hit == nullptr || c == '\0') return false;
    // The position in "KQkq" gives the bit: "Kq" yields 1 | 8 = 9. Order and repeats make no
    // difference.
    rights |= 1 << (hit - "KQkq");
  }
  return !text.empty();
}

bool parseEnPassant(const std::string& text, int side, int& square) {
  square = -1;
  if (text == "-") return true;
  if (text.size() != 2 || !isFileLetter(text.substr(0, 1)) || !isRankDigit(text.substr(1, 1))) return false;
  const int sq = squareFromText(text.c_str());
  // A square the last double step cannot have left is dropped.
  if (rowOf(sq) == (side == Light ? Rank6Row : Rank3Row)) square = sq;
  return true;
}

bool parseFen(const std::string& fen, FenPosition& pos) {
  std::istringstream in(fen);
  std::string placement, side, castling, enPassant, fifty, fullMove, extra;
  if (!(in >> placement >> side >> castling >> enPassant)) return false;
  if (!parsePlacement(placement, pos)) return false;
  if (side != "w" && side != "b") return false;
  pos.side = side == "w" ? Light : Dark;
  if (!parseCastling(castling, pos.castle) || !parseEnPassant(enPassant, pos.side, pos.enPassant)) return false;
  // Both counters are optional: when one is absent the read fails, its default stays, and the
  // later reads fail too, so the text is accepted. A seventh word is refused.
  if (in >> fifty && !parseCount(fifty, pos.fifty)) return false;
  if (in >> fullMove && !parseCount(fullMove, pos.fullMove)) return false;
  return !(in >> extra);
}

// Kings, pawn ranks and piece counts; the check test needs the board itself.
bool plausible(const FenPosition& pos) {
  int kings[2] = {0, 0}, pieces[2] = {0, 0};
  for (int sq = 0; sq < 64; ++sq) {
    // Empty squares must be skipped first, since their colour is Empty, which is no index into the
    // two-element arrays.
    if (pos.kind[sq] == Empty) continue;
    ++pieces[pos.colour[sq]];
    if (pos.kind[sq] == King) ++kings[pos.colour[sq]];
    if (pos.kind[sq] == Pawn && (rowOf(sq) == 0 || rowOf(sq) == 7)) return false;
  }
  // One King and at most 16 pieces a side leave at most 15 others, just what rebuildPieceAr has
  // slots for, so setUp loses none.
  return kings[Light] == 1 && kings[Dark] == 1 && pieces[Light] <= MaxPiecesPerColour &&
         pieces[Dark] <= MaxPiecesPerColour;
}

void setUp(Board& board, const FenPosition& pos) {
  // The bounds come before clearBoard because its rebuild already uses them.
  board.lightBegin = 0;
  board.darkBegin = 16;
  board.rangeEnd = 32;
  clearBoard(board);
  for (int sq = 0; sq < 64; ++sq)
    if (pos.kind[sq] != Empty) putPiece(board, pos.kind[sq], sq, pos.colour[sq]);
  board.sideToMove = pos.side;
  // Rights are masked only once the pieces stand, as castlingRightsInPlace works from the board.
  board.castleRights = pos.castle & castlingRightsInPlace(board);
  board.enPassantSquare = pos.enPassant;
  board.fiftyCounter = pos.fifty;
}

}  // namespace

bool loadFen(Board& board, const std::string& fen, int* fullMoveNumber) {
  FenPosition pos;
  if (!parseFen(fen, pos) || !plausible(pos)) {
    DebugLog("Edit", "Illegal position: " + fen, "\n");
    return false;
  }
  auto saved = std::make_unique<Board>(board);
  setUp(board, pos);
  // The side that is not to move must not be in check, as its King could then be captured at once.
  if (inCheck(board, pos.side ^ 1)) {
    board = *saved;
    DebugLog("Edit", "Illegal position (side not to move in check): " + fen, "\n");
    return false;
  }
  startGameRecord(board);
  if (fullMoveNumber != nullptr) *fullMoveNumber = pos.fullMove;
  return true;
}

std::string boardToFen(const Board& board, int fullMoveNumber) {
  std::string fen;
  for (int row = 0; row < 8; ++row) {
    int gap = 0;
    for (int file = 0; file < 8; ++file) {
      const int sq = row * 8 + file;
      if (board.piece[sq] == Empty) {
        ++gap;
        continue;
      }
      if (gap) fen += static_cast<char>('0' + gap);
      gap = 0;
      const char letter = PieceLetters[board.piece[sq]];
      fen += board.color[sq] == Light ? letter : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    if (gap) fen += static_cast<char>('0' + gap);
    if (row < 7) fen += '/';
  }
  fen += board.sideToMove == Light ? " w " : " b ";
  std::string rights;
  // Only the low four bits are read, so the marks 16 and 32 set by castling never reach the text.
  for (int i = 0; i < 4; ++i)
    if (board.castleRights & (1 << i)) rights += "KQkq"[i];
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  const int e = board.enPassantSquare;
  if (e >= 0 && e < 64) {
    fen += static_cast<char>('a' + fileOf(e));
    // Row 0 is rank 8, so square 44, in row 5 and file 4, becomes "e3".
    fen += static_cast<char>('0' + 8 - rowOf(e));
  } else {
    fen += '-';
  }
  fen += format(" %d %d", board.fiftyCounter, fullMoveNumber);
  return fen;
}

std::string boardToFen(const Board& board) { return boardToFen(board, 1); }
