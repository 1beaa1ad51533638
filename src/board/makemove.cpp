// Making and taking back moves, and the attack test.
#include "board/board.h"
#include "board/listkey.h"
#include "board/rays.h"

namespace {

struct CastleInfo {
  int path[3];  // squares the King crosses, none of which may be attacked
  int rookFrom;
  int rookTo;
  int colour;
  int mark;
};

// By the King's destination g1, c1, g8, c8; nullptr for any other square.
const CastleInfo* castleInfo(int to) {
  static constexpr CastleInfo G1Info{{60, 61, 62}, 63, 61, Light, 16};
  static constexpr CastleInfo C1Info{{60, 59, 58}, 56, 59, Light, 16};
  static constexpr CastleInfo G8Info{{4, 5, 6}, 7, 5, Dark, 32};
  static constexpr CastleInfo C8Info{{4, 3, 2}, 0, 3, Dark, 32};
  switch (to) {
    case 62: return &G1Info;
    case 58: return &C1Info;
    case 6: return &G8Info;
    case 2: return &C8Info;
    default: return nullptr;
  }
}

inline void emptySquare(int sq) {
  board.color[sq] = Empty;
  board.piece[sq] = Empty;
  board.PieceArIndex[sq] = -1;
}

// Puts a piece on sq under list position p.
inline void placePiece(int sq, int colour, int kind, int p) {
  board.color[sq] = colour;
  board.piece[sq] = kind;
  board.PieceAr[p] = sq;
  board.PieceArIndex[sq] = p;
}

// The colour whose list range holds slot p, or -1.
inline int rangeColour(int p) {
  if (p >= board.lightBegin && p < board.darkBegin) return Light;
  if (p >= board.darkBegin && p < board.rangeEnd) return Dark;
  return -1;
}

// Adds (sign 1) or removes (sign -1) what slot p now holds to or from the
// list key and the list material; removal comes before its square changes.
inline void keySlot(int p, int sign) {
  const int sq = board.PieceAr[p];
  const int kind = board.piece[sq];
  board.listKey ^= listKeyOf(p, sq, kind);
  const int colour = rangeColour(p);
  if (colour >= 0) board.listMaterial[colour] += sign * ListMaterialOf[kind];
}

inline uint64_t squareBit(int sq) { return uint64_t{1} << sq; }

inline void moveRook(int from, int to, int colour) {
  const int p = board.PieceArIndex[from];
  emptySquare(from);
  placePiece(to, colour, Rook, p);
}

}  // namespace

namespace {

// Attacks by mailbox difference: for each difference between two squares'
// 10x12 indices, the kinds of piece that can reach across it and the one step
// that lines up with it. A ray that wraps over the board edge meets the
// mailbox border (-1) on its walk and reaches nothing.
constexpr int MailboxWidth = 10;
constexpr int MaxRayLength = 7;
constexpr int MaxDifference = MaxRayLength * (MailboxWidth + 1);  // 77
constexpr int DifferenceCount = 2 * MaxDifference + 1;

constexpr uint8_t kindBit(int kind) { return static_cast<uint8_t>(1u << kind); }

// Pawns attack one way only: bits of their own beside the kinds (a pawn's
// capture steps never wrap on the mailbox, as its file test never lets them).
constexpr uint8_t LightPawnBit = 1u << 6;
constexpr uint8_t DarkPawnBit = 1u << 7;

// The table bit of a listed piece by side and kind; an empty entry has none.
constexpr uint8_t AttackerBits[2][Empty + 1] = {
    {LightPawnBit, kindBit(Knight), kindBit(Bishop), kindBit(Rook), kindBit(Queen), kindBit(King), 0},
    {DarkPawnBit, kindBit(Knight), kindBit(Bishop), kindBit(Rook), kindBit(Queen), kindBit(King), 0},
};

struct AttackTable {
  uint8_t kinds[DifferenceCount];  // attacker bits of every piece that can attack across the difference
  int mailbox[OffBoard + 1];       // SquareTo120, with OffBoard read as a8 (its entry is empty)
  int8_t step[DifferenceCount];    // the mailbox step along the line, 0 off any line
};

constexpr AttackTable makeAttackTable() {
  constexpr int KnightSteps[8] = {-21, -19, -12, -8, 8, 12, 19, 21};
  constexpr int Diagonal[4] = {-11, -9, 9, 11};
  constexpr int Straight[4] = {-10, -1, 1, 10};
  AttackTable t{};
  for (int sq = 0; sq <= OffBoard; ++sq) t.mailbox[sq] = sq == OffBoard ? 21 : 21 + MailboxWidth * rowOf(sq) + fileOf(sq);
  for (int d : KnightSteps) t.kinds[d + MaxDifference] |= kindBit(Knight);
  t.kinds[-11 + MaxDifference] |= LightPawnBit;
  t.kinds[-9 + MaxDifference] |= LightPawnBit;
  t.kinds[9 + MaxDifference] |= DarkPawnBit;
  t.kinds[11 + MaxDifference] |= DarkPawnBit;
  for (int line = 0; line < 2; ++line) {
    const int* steps = line == 0 ? Diagonal : Straight;
    const int slider = line == 0 ? Bishop : Rook;
    for (int i = 0; i < 4; ++i) {
      const int d = steps[i];
      t.kinds[d + MaxDifference] |= kindBit(King);
      for (int n = 1; n <= MaxRayLength; ++n) {
        t.kinds[n * d + MaxDifference] |= kindBit(slider) | kindBit(Queen);
        t.step[n * d + MaxDifference] = static_cast<int8_t>(d);
      }
    }
  }
  return t;
}

constexpr AttackTable Attacks = makeAttackTable();

inline bool pawnAttacks(int s, int square, int bySide) {
  const int towardsA = bySide == Light ? s - 9 : s + 7;
  const int towardsH = bySide == Light ? s - 7 : s + 9;
  return (fileOf(s) != 0 && towardsA == square) || (fileOf(s) != 7 && towardsH == square);
}

// Every step between s and square along the line is empty (and on the board).
inline bool rayIsOpen(int s, int square, int step) {
  int t = stepFrom(s, step);
  while (t >= 0 && t != square) {
    if (board.piece[t] != Empty) return false;
    t = stepFrom(t, step);
  }
  return t == square;
}

// The plain walk of every listed piece's moves; serves targets off the board.
bool isAttackedByWalk(int square, int bySide, int begin, int end) {
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    const int kind = board.piece[s];
    if (kind == Empty) continue;
    if (kind == Pawn) {
      if (pawnAttacks(s, square, bySide)) return true;
      continue;
    }
    for (int i = 0; i < StepCount[kind]; ++i) {
      const int d = StepOffsets[kind][i];
      int t = stepFrom(s, d);
      while (t >= 0) {
        if (t == square) return true;
        if (!SlidingKind[kind] || board.piece[t] != Empty) break;
        t = stepFrom(t, d);
      }
    }
  }
  return false;
}

// Whether a listed slider of bySide now attacks king through the line that
// the emptied square from opened: the first piece beyond from on the line
// from king through from. Only valid when king was not attacked before from
// was emptied and nothing else that could attack it has changed.
// A capture of a king left off its list (a second king of one colour placed
// in edit mode) takes its list slot from the listed king, and the take-back
// gives the slot to the captured square: the position after the round trip
// differs, so a caller's check state may be out of date. From the first such
// capture on, every make takes the full test.
bool roundTripsExact = true;

bool attackedThrough(int king, int from, int bySide) {
  const int origin = SquareTo120[king];
  const int step = Attacks.step[SquareTo120[from] - origin + MaxDifference];
  if (step == 0) return false;
  bool passed = false;
  for (int m = origin + step;; m += step) {
    const int t = Mailbox120[m];
    if (t < 0) return false;
    if (t == from) {
      passed = true;
      continue;
    }
    const int kind = board.piece[t];
    if (kind == Empty) continue;
    if (!passed || !SlidingKind[kind]) return false;
    if (!(Attacks.kinds[origin - SquareTo120[t] + MaxDifference] & kindBit(kind))) return false;
    const int begin = bySide == Light ? board.lightBegin : board.darkBegin;
    const int end = bySide == Light ? board.darkBegin : board.rangeEnd;
    const int p = board.PieceArIndex[t];
    return p >= begin && p < end && board.PieceAr[p] == t;
  }
}


// Squares from which a pawn of the colour attacks the square.
struct PawnAttackerTable {
  uint64_t from[2][64];
};

constexpr PawnAttackerTable makePawnAttackers() {
  PawnAttackerTable t{};
  for (int sq = 0; sq < 64; ++sq) {
    // A light pawn on s attacks s - 9 and s - 7, a dark one s + 7 and s + 9.
    if (fileOf(sq) < 7 && sq + 9 < 64) t.from[Light][sq] |= uint64_t{1} << (sq + 9);
    if (fileOf(sq) > 0 && sq + 7 < 64) t.from[Light][sq] |= uint64_t{1} << (sq + 7);
    if (fileOf(sq) < 7 && sq - 7 >= 0) t.from[Dark][sq] |= uint64_t{1} << (sq - 7);
    if (fileOf(sq) > 0 && sq - 9 >= 0) t.from[Dark][sq] |= uint64_t{1} << (sq - 9);
  }
  return t;
}

constexpr PawnAttackerTable PawnAttackers = makePawnAttackers();

inline bool holdsKind(uint64_t squares, int kind) {
  for (; squares != 0; squares &= squares - 1)
    if (board.piece[__builtin_ctzll(squares)] == kind) return true;
  return false;
}

// The attack test read from the squares around the target, for a colour
// whose pieces on the board are exactly its listed ones.
bool isAttackedOnSquares(int square, int bySide) {
  const uint64_t own = board.occupied[bySide];
  const uint64_t all = own | board.occupied[bySide ^ 1];
  for (int d = 0; d < 8; ++d) {
    const int b = firstOnLine(Rays, square, d, all);
    if (b < 0 || !(own >> b & 1)) continue;
    const int kind = board.piece[b];
    if (kind == Queen || kind == (DiagonalLine[d] ? Bishop : Rook)) return true;
  }
  return holdsKind(Rays.knightMask[square] & own, Knight) || holdsKind(PawnAttackers.from[bySide][square] & own, Pawn) ||
         holdsKind(Rays.kingMask[square] & own, King);
}

}  // namespace

bool makeTakeBackRestores() { return roundTripsExact; }

bool isAttacked(int square, int bySide) {
  const int begin = bySide == Light ? board.lightBegin : board.darkBegin;
  const int end = bySide == Light ? board.darkBegin : board.rangeEnd;
  if (square < 0 || square >= OffBoard) return isAttackedByWalk(square, bySide, begin, end);
  if ((bySide == Light || bySide == Dark) && board.allListed[bySide] && roundTripsExact)
    return isAttackedOnSquares(square, bySide);
  const int target = SquareTo120[square] + MaxDifference;
  const uint8_t* bits = AttackerBits[bySide == Light ? Light : Dark];
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    const int kind = board.piece[s];
    const int difference = target - Attacks.mailbox[s];
    if (!(Attacks.kinds[difference] & bits[kind])) continue;
    if (!SlidingKind[kind] || rayIsOpen(s, square, Attacks.step[difference])) return true;
  }
  return false;
}

bool inCheck(int side) {
  const int king = board.PieceAr[side == Light ? board.lightBegin : board.darkBegin];
  return isAttacked(king, side ^ 1);
}

bool makeMove(Move move, UndoRecord& undo) { return makeMove(move, undo, true); }

bool makeMove(Move move, UndoRecord& undo, bool moverInCheck) {
  const int mover = board.sideToMove;
  const int kingSlot = mover == Light ? board.lightBegin : board.darkBegin;
  const int kingBefore = board.PieceAr[kingSlot];
  const int from = move.from;
  const int to = move.to;
  const int bits = move.bits;

  undo.move = move;
  undo.capturedKind = board.piece[to];
  undo.castleRights = board.castleRights;
  undo.enPassantSquare = board.enPassantSquare;
  undo.fiftyCounter = board.fiftyCounter;
  undo.capturedPosition = board.PieceArIndex[to];
  undo.listKey = board.listKey;
  undo.listMaterial[Light] = board.listMaterial[Light];
  undo.listMaterial[Dark] = board.listMaterial[Dark];
  undo.occupied[Light] = board.occupied[Light];
  undo.occupied[Dark] = board.occupied[Dark];
  uint64_t own = board.occupied[mover];
  uint64_t other = board.occupied[mover ^ 1];

  if (bits & Castle) {
    const CastleInfo* c = castleInfo(to);
    if (c == nullptr || inCheck(mover)) return false;
    for (int sq : c->path)
      if (isAttacked(sq, mover ^ 1)) return false;
    const int rookSlot = board.PieceArIndex[c->rookFrom];
    keySlot(rookSlot, -1);
    moveRook(c->rookFrom, c->rookTo, c->colour);
    keySlot(rookSlot, 1);
    own ^= squareBit(c->rookFrom) | squareBit(c->rookTo);
    board.castleRights |= c->mark;
  }

  board.castleRights &= CastleMask[from] & CastleMask[to];
  board.enPassantSquare = (bits & DoublePush) ? (mover == Light ? to + 8 : to - 8) : -1;
  if (bits & (Capture | PawnMove))
    board.fiftyCounter = 0;
  else
    ++board.fiftyCounter;

  if ((bits & Capture) && !(bits & EnPassant)) {
    if (board.PieceAr[undo.capturedPosition] != to) roundTripsExact = false;
    keySlot(undo.capturedPosition, -1);
    board.PieceAr[undo.capturedPosition] = OffBoard;
  }

  // The mover keeps its slot and list: its material changes only by a promotion.
  const int p = board.PieceArIndex[from];
  const int oldKind = board.piece[from];
  const int kind = (bits & Promotion) ? move.promote : oldKind;
  board.listKey ^= listKeyOf(p, from, oldKind) ^ listKeyOf(p, to, kind);
  if (bits & Promotion) board.listMaterial[mover] += ListMaterialOf[kind] - ListMaterialOf[oldKind];
  emptySquare(from);
  placePiece(to, mover, kind, p);
  own = (own & ~squareBit(from)) | squareBit(to);
  other &= ~squareBit(to);

  if (bits & EnPassant) {
    const int victim = mover == Light ? to + 8 : to - 8;
    const int vp = board.PieceArIndex[victim];
    keySlot(vp, -1);
    emptySquare(victim);
    other &= ~squareBit(victim);
    board.PieceAr[vp] = OffBoard;
    undo.capturedPosition = vp;
  }

  board.occupied[mover] = own;
  board.occupied[mover ^ 1] = other;
  board.sideToMove = mover ^ 1;
  // A king that was safe and stays on its square can only be exposed along
  // the line through the emptied origin (the captured piece leaves its list,
  // the destination only blocks). Castling and en passant take the full test.
  const bool onlyOriginOpened = roundTripsExact && !moverInCheck && !(bits & (Castle | EnPassant)) &&
                                board.PieceAr[kingSlot] == kingBefore && kingBefore >= 0 && kingBefore < OffBoard;
  if (onlyOriginOpened ? attackedThrough(kingBefore, from, mover ^ 1) : inCheck(mover)) {
    takeBack(move, undo);
    return false;
  }
  return true;
}

void takeBack(Move move, const UndoRecord& undo) {
  const int mover = board.sideToMove ^ 1;
  const int opponent = mover ^ 1;
  const int from = move.from;
  const int to = move.to;

  board.sideToMove = mover;
  board.castleRights = undo.castleRights;
  board.enPassantSquare = undo.enPassantSquare;
  board.fiftyCounter = undo.fiftyCounter;
  board.listKey = undo.listKey;
  board.listMaterial[Light] = undo.listMaterial[Light];
  board.listMaterial[Dark] = undo.listMaterial[Dark];
  board.occupied[Light] = undo.occupied[Light];
  board.occupied[Dark] = undo.occupied[Dark];

  const int kind = (move.bits & Promotion) ? static_cast<int>(Pawn) : board.piece[to];
  placePiece(from, mover, kind, board.PieceArIndex[to]);

  if (undo.capturedKind == Empty)
    emptySquare(to);
  else
    placePiece(to, opponent, undo.capturedKind, undo.capturedPosition);

  if (move.bits & Castle) {
    const CastleInfo* c = castleInfo(to);
    if (c != nullptr) moveRook(c->rookTo, c->rookFrom, mover);
  }

  if (move.bits & EnPassant) {
    const int victim = mover == Light ? to + 8 : to - 8;
    placePiece(victim, opponent, Pawn, undo.capturedPosition);
  }
}
