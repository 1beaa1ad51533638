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

inline void emptySquare(Board& board, int sq) {
  board.color[sq] = Empty;
  board.piece[sq] = Empty;
  board.PieceArIndex[sq] = -1;
}

// Puts a piece on sq under list position p.
inline void placePiece(Board& board, int sq, int colour, int kind, int p) {
  board.color[sq] = colour;
  board.piece[sq] = kind;
  board.PieceAr[p] = sq;
  board.PieceArIndex[sq] = p;
}

// The colour whose list range holds slot p, or -1.
inline int rangeColour(const Board& board, int p) {
  if (p >= board.lightBegin && p < board.darkBegin) return Light;
  if (p >= board.darkBegin && p < board.rangeEnd) return Dark;
  return -1;
}

// Adds (sign 1) or removes (sign -1) what slot p now holds to or from the
// list key and the list material; removal comes before its square changes.
inline void keySlot(Board& board, int p, int sign) {
  const int sq = board.PieceAr[p];
  const int kind = board.piece[sq];
  board.listKey ^= listKeyOf(p, sq, kind);
  const int colour = rangeColour(board, p);
  if (colour >= 0) board.listMaterial[colour] += sign * ListMaterialOf[kind];
}

inline uint64_t squareBit(int sq) { return uint64_t{1} << sq; }

inline void moveRook(Board& board, int from, int to, int colour) {
  const int p = board.PieceArIndex[from];
  emptySquare(board, from);
  placePiece(board, to, colour, Rook, p);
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
inline bool rayIsOpen(const Board& board, int s, int square, int step) {
  int t = stepFrom(s, step);
  while (t >= 0 && t != square) {
    if (board.piece[t] != Empty) return false;
    t = stepFrom(t, step);
  }
  return t == square;
}

// The plain walk of every listed piece's moves; serves targets off the board.
bool isAttackedByWalk(const Board& board, int square, int bySide, int begin, int end) {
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

// The line (RayTables direction) from one square to another, -1 when they
// share none.
struct LineTable {
  int8_t line[64][64];
};

constexpr LineTable makeLineTable() {
  LineTable t{};
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) t.line[a][b] = -1;
    for (int d = 0; d < 8; ++d)
      for (int k = 0; k < Rays.length[a][d]; ++k) t.line[a][Rays.ray[a][d][k]] = static_cast<int8_t>(d);
  }
  return t;
}

constexpr LineTable Lines = makeLineTable();

// The sliders that move along line d: queens and bishops or rooks.
inline uint64_t lineSliders(const Board& board, int d) {
  return board.kindSquares[Queen] | board.kindSquares[DiagonalLine[d] ? Bishop : Rook];
}

// Whether a listed slider of bySide now attacks king through the line that
// the emptied square from opened: the first piece beyond from on the line
// from king through from. Only valid when king was not attacked before from
// was emptied and nothing else that could attack it has changed.
bool attackedThrough(const Board& board, int king, int from, int bySide) {
  const int d = Lines.line[king][from];
  if (d < 0) return false;
  const uint64_t sliders = lineSliders(board, d) & Rays.lineMask[king][d];
  if (sliders == 0) return false;
  const int t = firstOnLine(Rays, king, d, board.occupied[Light] | board.occupied[Dark]);
  // The nearest piece lies beyond the emptied origin and moves along the line.
  if (t < 0 || (AscendingLine[d] ? t < from : t > from) || !(sliders >> t & 1)) return false;
  const int begin = bySide == Light ? board.lightBegin : board.darkBegin;
  const int end = bySide == Light ? board.darkBegin : board.rangeEnd;
  const int p = board.PieceArIndex[t];
  return p >= begin && p < end && board.PieceAr[p] == t;
}


// The knights, pawns and king of the colour (their squares among own) that
// attack the square: a pawn of one colour attacks from where a pawn of the
// other would capture.
inline uint64_t stepperAttackers(const Board& board, int square, int bySide, uint64_t own) {
  const uint64_t* kinds = board.kindSquares;
  return ((Rays.knightMask[square] & kinds[Knight]) | (Rays.pawnCaptureMask[bySide ^ 1][square] & kinds[Pawn]) |
          (Rays.kingMask[square] & kinds[King])) &
         own;
}

// The attack test read from the squares around the target, for a colour
// whose pieces on the board are exactly its listed ones: the steppers from
// masks, then each line holding a slider of the colour up to its nearest piece.
// The occupancy is given: own, the squares of the colour's pieces, and all,
// every occupied square (those of a move not yet made, as the test before it).
inline bool attackedOnSquares(const Board& board, int square, int bySide, uint64_t own, uint64_t all) {
  if (stepperAttackers(board, square, bySide, own) != 0) return true;
  const uint64_t* kinds = board.kindSquares;
  const uint64_t diagonal = (kinds[Bishop] | kinds[Queen]) & own;
  const uint64_t straight = (kinds[Rook] | kinds[Queen]) & own;
  if (((Rays.bishopMask[square] & diagonal) | (Rays.rookMask[square] & straight)) == 0) return false;
  for (int d = 0; d < 8; ++d) {
    const uint64_t sliders = Rays.lineMask[square][d] & (DiagonalLine[d] ? diagonal : straight);
    if (sliders == 0) continue;
    const uint64_t hit = Rays.lineMask[square][d] & all;
    const uint64_t nearest = AscendingLine[d] ? hit & (0 - hit) : uint64_t{1} << (63 - __builtin_clzll(hit));
    if (nearest & sliders) return true;
  }
  return false;
}

bool isAttackedOnSquares(const Board& board, int square, int bySide) {
  return attackedOnSquares(board, square, bySide, board.occupied[bySide], board.occupied[Light] | board.occupied[Dark]);
}

}  // namespace

bool makeTakeBackRestores(const Board& board) { return board.roundTripsExact; }

namespace {

// The attack test of a board whose lists the squares may not match, or of a
// target off the board.
[[gnu::noinline]] bool isAttackedByList(const Board& board, int square, int bySide) {
  const int begin = bySide == Light ? board.lightBegin : board.darkBegin;
  const int end = bySide == Light ? board.darkBegin : board.rangeEnd;
  if (square < 0 || square >= OffBoard) return isAttackedByWalk(board, square, bySide, begin, end);
  const int target = SquareTo120[square] + MaxDifference;
  const uint8_t* bits = AttackerBits[bySide == Light ? Light : Dark];
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    const int kind = board.piece[s];
    const int difference = target - Attacks.mailbox[s];
    if (!(Attacks.kinds[difference] & bits[kind])) continue;
    if (!SlidingKind[kind] || rayIsOpen(board, s, square, Attacks.step[difference])) return true;
  }
  return false;
}

}  // namespace

bool isAttacked(const Board& board, int square, int bySide) {
  if (static_cast<unsigned>(square) < OffBoard && static_cast<unsigned>(bySide) <= Dark && board.allListed[bySide] &&
      board.roundTripsExact)
    return isAttackedOnSquares(board, square, bySide);
  return isAttackedByList(board, square, bySide);
}

bool inCheck(const Board& board, int side) {
  const int king = board.PieceAr[side == Light ? board.lightBegin : board.darkBegin];
  return isAttacked(board, king, side ^ 1);
}

bool makeMove(Board& board, Move move, UndoRecord& undo) { return makeMove(board, move, undo, true); }

CheckAnswers checkAnswers(const Board& board) {
  const int mover = board.sideToMove;
  const int king = board.PieceAr[mover == Light ? board.lightBegin : board.darkBegin];
  CheckAnswers none;
  none.king = king;
  if (static_cast<unsigned>(mover) > Dark || !board.roundTripsExact || !board.allListed[Light] ||
      !board.allListed[Dark])
    return none;
  if (king < 0 || king >= OffBoard) return none;
  const int enemy = mover ^ 1;
  const uint64_t theirs = board.occupied[enemy];
  const uint64_t all = board.occupied[Light] | board.occupied[Dark];
  const uint64_t* kinds = board.kindSquares;
  uint64_t others = ((Rays.knightMask[king] & kinds[Knight]) | (Rays.pawnCaptureMask[mover][king] & kinds[Pawn])) & theirs;
  int checkers = __builtin_popcountll(others);
  // The square behind the King on a checking line stays attacked through the square it leaves.
  uint64_t behind = 0;
  for (int d = 0; d < 8; ++d) {
    const int t = firstOnLine(Rays, king, d, all);
    if (t < 0 || !(theirs >> t & 1) || !(lineSliders(board, d) >> t & 1)) continue;
    others |= Rays.lineMask[king][d] ^ Rays.lineMask[t][d];  // up to the checker, itself included
    if (Rays.length[king][7 - d] > 0) behind |= uint64_t{1} << Rays.ray[king][7 - d][0];
    ++checkers;
  }
  if (checkers == 0) return none;
  CheckAnswers answers;
  answers.king = king;
  answers.others = checkers == 1 ? others : 0;
  // King steps to squares an enemy pawn, knight or king attacks are illegal.
  answers.kingSteps = Rays.kingMask[king] & ~board.occupied[mover] & ~behind;
  for (uint64_t b = answers.kingSteps; b != 0; b &= b - 1) {
    const int to = __builtin_ctzll(b);
    if (stepperAttackers(board, to, enemy, theirs) != 0) answers.kingSteps &= ~(uint64_t{1} << to);
  }
  return answers;
}

bool makeMove(Board& board, Move move, UndoRecord& undo, bool moverInCheck) {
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

  // A move that takes the full test after the make (a mover in check, a king
  // move, en passant) takes it before, on the occupancy the move leaves, when
  // that test reads the squares (both colours' lists match them): an illegal
  // move then changes nothing. The captured piece leaves the attackers, the
  // moved one counts only for its colour.
  const int moverSlot = board.PieceArIndex[from];
  const bool testedBefore = board.roundTripsExact && board.allListed[mover] && board.allListed[mover ^ 1] &&
                            !(bits & Castle) && kingBefore >= 0 && kingBefore < OffBoard &&
                            (moverInCheck || (bits & EnPassant) || moverSlot == kingSlot);
  const int passedPawn = mover == Light ? to + 8 : to - 8;  // the pawn an en passant capture takes
  if (testedBefore) {
    const int victim = (bits & EnPassant) ? passedPawn : to;
    const uint64_t attackers = other & ~squareBit(to) & ~squareBit(victim);
    const uint64_t after = ((own & ~squareBit(from)) | squareBit(to)) | attackers;
    if (attackedOnSquares(board, moverSlot == kingSlot ? to : kingBefore, mover ^ 1, attackers, after)) return false;
  }

  if (bits & Castle) {
    const CastleInfo* c = castleInfo(to);
    if (c == nullptr || inCheck(board, mover)) return false;
    for (int sq : c->path)
      if (isAttacked(board, sq, mover ^ 1)) return false;
    const int rookSlot = board.PieceArIndex[c->rookFrom];
    keySlot(board, rookSlot, -1);
    moveRook(board, c->rookFrom, c->rookTo, c->colour);
    keySlot(board, rookSlot, 1);
    own ^= squareBit(c->rookFrom) | squareBit(c->rookTo);
    board.kindSquares[Rook] ^= squareBit(c->rookFrom) | squareBit(c->rookTo);
    board.castleRights |= c->mark;
  }

  board.castleRights &= CastleMask[from] & CastleMask[to];
  board.enPassantSquare = (bits & DoublePush) ? (mover == Light ? to + 8 : to - 8) : -1;
  if (bits & (Capture | PawnMove))
    board.fiftyCounter = 0;
  else
    ++board.fiftyCounter;

  if ((bits & Capture) && !(bits & EnPassant)) {
    if (board.PieceAr[undo.capturedPosition] != to) board.roundTripsExact = false;
    keySlot(board, undo.capturedPosition, -1);
    board.PieceAr[undo.capturedPosition] = OffBoard;
  }

  // The mover keeps its slot and list: its material changes only by a promotion.
  const int p = board.PieceArIndex[from];
  const int oldKind = board.piece[from];
  const int kind = (bits & Promotion) ? move.promote : oldKind;
  board.listKey ^= listKeyOf(p, from, oldKind) ^ listKeyOf(p, to, kind);
  if (bits & Promotion) board.listMaterial[mover] += ListMaterialOf[kind] - ListMaterialOf[oldKind];
  emptySquare(board, from);
  placePiece(board, to, mover, kind, p);
  own = (own & ~squareBit(from)) | squareBit(to);
  other &= ~squareBit(to);
  board.kindSquares[oldKind] &= ~squareBit(from);
  board.kindSquares[undo.capturedKind] &= ~squareBit(to);
  board.kindSquares[kind] |= squareBit(to);

  if (bits & EnPassant) {
    const int vp = board.PieceArIndex[passedPawn];
    keySlot(board, vp, -1);
    emptySquare(board, passedPawn);
    other &= ~squareBit(passedPawn);
    board.kindSquares[Pawn] &= ~squareBit(passedPawn);
    board.PieceAr[vp] = OffBoard;
    undo.capturedPosition = vp;
  }

  board.occupied[mover] = own;
  board.occupied[mover ^ 1] = other;
  board.sideToMove = mover ^ 1;
  if (testedBefore) return true;  // legal, as tested before the make
  // A king that was safe and stays on its square can only be exposed along
  // the line through the emptied origin (the captured piece leaves its list,
  // the destination only blocks). Castling and en passant take the full test.
  const bool onlyOriginOpened = board.roundTripsExact && !moverInCheck && !(bits & (Castle | EnPassant)) &&
                                board.PieceAr[kingSlot] == kingBefore && kingBefore >= 0 && kingBefore < OffBoard;
  if (onlyOriginOpened ? attackedThrough(board, kingBefore, from, mover ^ 1) : inCheck(board, mover)) {
    takeBack(board, move, undo);
    return false;
  }
  return true;
}

void takeBack(Board& board, Move move, const UndoRecord& undo) {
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

  const int movedKind = board.piece[to];
  const int kind = (move.bits & Promotion) ? static_cast<int>(Pawn) : movedKind;
  placePiece(board, from, mover, kind, board.PieceArIndex[to]);
  board.kindSquares[movedKind] &= ~squareBit(to);
  board.kindSquares[kind] |= squareBit(from);

  if (undo.capturedKind == Empty) {
    emptySquare(board, to);
  } else {
    placePiece(board, to, opponent, undo.capturedKind, undo.capturedPosition);
    board.kindSquares[undo.capturedKind] |= squareBit(to);
  }

  if (move.bits & Castle) {
    const CastleInfo* c = castleInfo(to);
    if (c != nullptr) {
      moveRook(board, c->rookTo, c->rookFrom, mover);
      board.kindSquares[Rook] ^= squareBit(c->rookFrom) | squareBit(c->rookTo);
    }
  }

  if (move.bits & EnPassant) {
    const int victim = mover == Light ? to + 8 : to - 8;
    placePiece(board, victim, opponent, Pawn, undo.capturedPosition);
    board.kindSquares[Pawn] |= squareBit(victim);
  }
}
