// Making and taking back moves.
#include "board/attackers.h"
#include "board/board.h"
#include "board/listkey.h"
#include "board/bits.h"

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

inline void moveRook(Board& board, int from, int to, int colour) {
  const int p = board.PieceArIndex[from];
  emptySquare(board, from);
  placePiece(board, to, colour, Rook, p);
}

}  // namespace

bool makeTakeBackRestores(const Board& board) { return board.roundTripsExact; }

bool makeMove(Board& board, Move move, UndoRecord& undo) { return makeMove(board, move, undo, true); }

namespace {

int kingSlotOf(const Board& board, int side) { return side == Light ? board.lightBegin : board.darkBegin; }

void saveUndo(const Board& board, Move move, UndoRecord& undo) {
  undo.move = move;
  undo.capturedKind = board.piece[move.to];
  undo.castleRights = board.castleRights;
  undo.enPassantSquare = board.enPassantSquare;
  undo.fiftyCounter = board.fiftyCounter;
  undo.capturedPosition = board.PieceArIndex[move.to];
  undo.listKey = board.listKey;
  undo.listMaterial[Light] = board.listMaterial[Light];
  undo.listMaterial[Dark] = board.listMaterial[Dark];
  undo.occupied[Light] = board.occupied[Light];
  undo.occupied[Dark] = board.occupied[Dark];
}

// The square of the pawn an en passant capture takes.
int passedPawnOf(int mover, int to) { return mover == Light ? to + 8 : to - 8; }

// Whether the move settles its legality before the make: a mover in check,
// a king move or en passant, when the test reads the squares (both colours'
// lists match them). Castling tests its own path.
bool testedBeforeMake(const Board& board, Move move, bool moverInCheck) {
  const int mover = board.sideToMove;
  const int kingSlot = kingSlotOf(board, mover);
  const int kingBefore = board.PieceAr[kingSlot];
  return board.roundTripsExact && board.allListed[mover] && board.allListed[mover ^ 1] && !(move.bits & Castle) &&
         kingBefore >= 0 && kingBefore < OffBoard &&
         (moverInCheck || (move.bits & EnPassant) || board.PieceArIndex[move.from] == kingSlot);
}

// Legality path 1, before the make: the King is safe on the occupancy the
// move leaves, so an illegal move changes nothing. The captured piece leaves
// the attackers, the moved one counts only for its colour.
bool kingSafeOnSquaresLeft(const Board& board, Move move) {
  const int mover = board.sideToMove;
  const int kingSlot = kingSlotOf(board, mover);
  const uint64_t own = board.occupied[mover];
  const uint64_t other = board.occupied[mover ^ 1];
  const int victim = (move.bits & EnPassant) ? passedPawnOf(mover, move.to) : move.to;
  const uint64_t attackers = other & ~squareBit(move.to) & ~squareBit(victim);
  const uint64_t after = ((own & ~squareBit(move.from)) | squareBit(move.to)) | attackers;
  const int king = board.PieceArIndex[move.from] == kingSlot ? move.to : board.PieceAr[kingSlot];
  return !attackedOnSquares(board, king, mover ^ 1, attackers, after);
}

// Castling is refused by a King in check or a crossed square under attack.
bool castlePathSafe(const Board& board, int to) {
  const int mover = board.sideToMove;
  const CastleInfo* c = castleInfo(to);
  if (c == nullptr || inCheck(board, mover)) return false;
  for (int sq : c->path)
    if (isAttacked(board, sq, mover ^ 1)) return false;
  return true;
}

// The make itself: squares, lists, keys, bit sets, rights and counters.
void applyMove(Board& board, Move move, const UndoRecord& undo) {
  const int mover = board.sideToMove;
  const int from = move.from;
  const int to = move.to;
  const int bits = move.bits;
  uint64_t own = board.occupied[mover];
  uint64_t other = board.occupied[mover ^ 1];

  if (bits & Castle) {
    const CastleInfo* c = castleInfo(to);
    const int rookSlot = board.PieceArIndex[c->rookFrom];
    keySlot(board, rookSlot, -1);
    moveRook(board, c->rookFrom, c->rookTo, c->colour);
    keySlot(board, rookSlot, 1);
    own ^= squareBit(c->rookFrom) | squareBit(c->rookTo);
    board.kindSquares[Rook] ^= squareBit(c->rookFrom) | squareBit(c->rookTo);
    board.castleRights |= c->mark;
  }

  board.castleRights &= CastleMask[from] & CastleMask[to];
  board.enPassantSquare = (bits & DoublePush) ? passedPawnOf(mover, to) : -1;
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

  board.occupied[mover] = own;
  board.occupied[mover ^ 1] = other;
  board.sideToMove = mover ^ 1;
}

// En passant empties the passed pawn's square; the undo keeps its slot.
void takePassedPawn(Board& board, Move move, UndoRecord& undo) {
  const int mover = board.sideToMove ^ 1;
  const int passedPawn = passedPawnOf(mover, move.to);
  const int vp = board.PieceArIndex[passedPawn];
  keySlot(board, vp, -1);
  emptySquare(board, passedPawn);
  board.occupied[mover ^ 1] &= ~squareBit(passedPawn);
  board.kindSquares[Pawn] &= ~squareBit(passedPawn);
  board.PieceAr[vp] = OffBoard;
  undo.capturedPosition = vp;
}

// Legality paths 2 and 3, after the make. A King that was safe and stays on
// its square can only be exposed along the line through the emptied origin
// (the captured piece leaves its list, the destination only blocks); every
// other move takes the full test.
bool kingSafeAfterMake(const Board& board, Move move, bool moverInCheck, int kingSlot, int kingBefore) {
  const int mover = board.sideToMove ^ 1;
  const bool onlyOriginOpened = board.roundTripsExact && !moverInCheck && !(move.bits & (Castle | EnPassant)) &&
                                board.PieceAr[kingSlot] == kingBefore && kingBefore >= 0 && kingBefore < OffBoard;
  if (onlyOriginOpened) return !attackedThrough(board, kingBefore, move.from, mover ^ 1);
  return !inCheck(board, mover);
}

}  // namespace

// Make, then verify: a move the test before the make refuses changes
// nothing; one refused after it is taken back.
bool makeMove(Board& board, Move move, UndoRecord& undo, bool moverInCheck) {
  const int kingSlot = kingSlotOf(board, board.sideToMove);
  const int kingBefore = board.PieceAr[kingSlot];
  saveUndo(board, move, undo);
  const bool testedBefore = testedBeforeMake(board, move, moverInCheck);
  if (testedBefore && !kingSafeOnSquaresLeft(board, move)) return false;
  if ((move.bits & Castle) && !castlePathSafe(board, move.to)) return false;
  applyMove(board, move, undo);
  if (move.bits & EnPassant) takePassedPawn(board, move, undo);
  if (testedBefore || kingSafeAfterMake(board, move, moverInCheck, kingSlot, kingBefore)) return true;
  takeBack(board, move, undo);
  return false;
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
