// Position keys in full and after a move.
#include "board/zobrist.h"

#include "board/attackers.h"

namespace {


// Whether a pawn of side can take en passant onto e, the square that a double
// step of the other side's pawn now on victim passed, without leaving a king
// of side in check. The position's pieces stand as the bit sets say except
// that the other side's pieces are theirs and every square is all (the bits
// of the position after a move not yet made).
bool enPassantLegal(const Position& pos, int side, int e, int victim, uint64_t theirs, uint64_t all) {
  const uint64_t capturers = Rays.pawnCaptureMask[side ^ 1][e] & pos.kindSquares[Pawn] & pos.occupied[side] & all;
  const uint64_t kings = pos.kindSquares[King] & pos.occupied[side];
  const uint64_t enemy = theirs & ~squareBit(victim);
  for (int from : squaresOf(capturers)) {
    if (!kingsAttacked(pos, kings, enemy, (all & ~squareBit(from) & ~squareBit(victim)) | squareBit(e))) return true;
  }
  return false;
}

// The castling move's rook squares by the King's destination.
struct RookStep {
  int from;
  int to;
};
inline RookStep castlingRook(int kingTo) {
  switch (kingTo) {
    case 62: return {63, 61};
    case 58: return {56, 59};
    case 6: return {7, 5};
    case 2: return {0, 3};
    default: return {-1, -1};
  }
}

// The marks castling sets in the field, by colour.
constexpr int CastledMark[2] = {16, 32};

inline uint64_t enPassantKey(int square) { return square < 0 ? 0 : ZobristKeys.enPassantFile[fileOf(square)]; }

}  // namespace

int keyedEnPassantSquare(const Position& pos) {
  const int e = pos.enPassantSquare;
  if (e < 0 || e >= OffBoard) return -1;
  // As the generator has it: the square on the rank a double step leaves it
  // on, empty, with the other side's pawn in front of it.
  const int side = pos.sideToMove;
  if (side != Light && side != Dark) return -1;
  if (rowOf(e) != (side == Light ? 2 : 5)) return -1;
  const int victim = side == Light ? e + 8 : e - 8;
  if (pos.piece[e] != Empty || pos.piece[victim] != Pawn || pos.color[victim] != (side ^ 1)) return -1;
  const uint64_t all = pos.occupied[Light] | pos.occupied[Dark];
  return enPassantLegal(pos, side, e, victim, pos.occupied[side ^ 1], all) ? e : -1;
}

uint64_t positionKey(const Position& pos) {
  uint64_t key = 0;
  for (int sq = 0; sq < OffBoard; ++sq) {
    const int kind = pos.piece[sq];
    const int colour = pos.color[sq];
    if (kind >= Pawn && kind <= King && (colour == Light || colour == Dark)) key ^= ZobristKeys.piece[colour][kind][sq];
  }
  if (pos.sideToMove == Dark) key ^= ZobristKeys.darkToMove;
  key ^= ZobristKeys.castling[pos.castleRights & CastlingKeyMask];
  return key ^ enPassantKey(keyedEnPassantSquare(pos));
}

uint64_t keyAfter(const Position& before, Move m, uint64_t keyBefore) {
  const int mover = before.sideToMove;
  const int other = mover ^ 1;
  const int from = m.from;
  const int to = m.to;
  const int kind = before.piece[from];
  const uint64_t(*ours)[64] = ZobristKeys.piece[mover];
  uint64_t key = keyBefore ^ ZobristKeys.darkToMove ^ enPassantKey(keyedEnPassantSquare(before));

  int rights = before.castleRights & CastleMask[from] & CastleMask[to];
  key ^= ours[kind][from] ^ ours[(m.bits & Promotion) ? m.promote : kind][to];
  if (m.bits & EnPassant) {
    key ^= ZobristKeys.piece[other][Pawn][mover == Light ? to + 8 : to - 8];
  } else if (before.piece[to] != Empty) {
    key ^= ZobristKeys.piece[other][before.piece[to]][to];
  }
  if (m.bits & Castle) {
    const RookStep rook = castlingRook(to);
    if (rook.from >= 0) key ^= ours[Rook][rook.from] ^ ours[Rook][rook.to];
    rights |= CastledMark[mover];
  }
  key ^= ZobristKeys.castling[before.castleRights & CastlingKeyMask] ^ ZobristKeys.castling[rights & CastlingKeyMask];

  if (m.bits & DoublePush) {
    // The square passed counts when the other side can take on it: the
    // board after the step, not yet made, is the one before with the pawn moved.
    const int e = mover == Light ? to + 8 : to - 8;
    const uint64_t theirs = (before.occupied[mover] & ~squareBit(from)) | squareBit(to);
    const uint64_t all = theirs | before.occupied[other];
    if (enPassantLegal(before, other, e, to, theirs, all)) key ^= enPassantKey(e);
  }
  return key;
}

uint64_t keyAfterNullMove(const Position& before, uint64_t keyBefore) {
  return keyBefore ^ ZobristKeys.darkToMove ^ enPassantKey(keyedEnPassantSquare(before));
}
