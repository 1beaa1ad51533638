// Attackers of a square read from a position's bit sets, with an occupancy
// given by the caller: the squares of a move not yet made, or of an exchange
// whose pieces leave one by one (sliders behind them then come into view).
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/rays.h"

// The pieces of either colour on the squares of all that attack square, when
// all are the occupied squares. Kinds and colours come from the position.
inline uint64_t attackersOf(const Position& pos, int square, uint64_t all) {
  const uint64_t* kinds = pos.kindSquares;
  uint64_t found = (Rays.knightMask[square] & kinds[Knight]) | (Rays.kingMask[square] & kinds[King]) |
                   (Rays.pawnCaptureMask[Light][square] & kinds[Pawn] & pos.occupied[Dark]) |
                   (Rays.pawnCaptureMask[Dark][square] & kinds[Pawn] & pos.occupied[Light]);
  const uint64_t diagonal = (kinds[Bishop] | kinds[Queen]) & all;
  const uint64_t straight = (kinds[Rook] | kinds[Queen]) & all;
  if (((Rays.bishopMask[square] & diagonal) | (Rays.rookMask[square] & straight)) != 0) {
    for (int d = 0; d < 8; ++d) {
      const int t = firstOnLine(Rays, square, d, all);
      if (t >= 0 && ((DiagonalLine[d] ? diagonal : straight) >> t & 1)) found |= uint64_t{1} << t;
    }
  }
  return found & all;
}

// Whether a king of side among kings stands attacked by the pieces of enemy
// (a subset of the other colour's squares) under the occupancy all.
inline bool kingsAttacked(const Position& pos, uint64_t kings, uint64_t enemy, uint64_t all) {
  for (; kings != 0; kings &= kings - 1)
    if ((attackersOf(pos, __builtin_ctzll(kings), all) & enemy) != 0) return true;
  return false;
}
