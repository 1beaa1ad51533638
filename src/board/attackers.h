// Attackers of a square read from a position's bit sets, with an occupancy
// given by the caller: the squares of a move not yet made, or of an exchange
// whose pieces leave one by one (sliders behind them then come into view).
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/bits.h"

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
      if (t >= 0 && ((DiagonalLine[d] ? diagonal : straight) >> t & 1)) found |= squareBit(t);
    }
  }
  return found & all;
}

// Whether a king of side among kings stands attacked by the pieces of enemy
// (a subset of the other colour's squares) under the occupancy all.
inline bool kingsAttacked(const Position& pos, uint64_t kings, uint64_t enemy, uint64_t all) {
  for (; kings != 0; kings &= kings - 1)
    if ((attackersOf(pos, lowestBit(kings), all) & enemy) != 0) return true;
  return false;
}

// The sliders that move along line d: queens and bishops or rooks.
inline uint64_t lineSliders(const Board& board, int d) {
  return board.kindSquares[Queen] | board.kindSquares[DiagonalLine[d] ? Bishop : Rook];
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
    const uint64_t nearest = AscendingLine[d] ? hit & (0 - hit) : squareBit(highestBit(hit));
    if (nearest & sliders) return true;
  }
  return false;
}

// Whether a listed slider of bySide now attacks king through the line that
// the emptied square from opened: the first piece beyond from on the line
// from king through from. Only valid when king was not attacked before from
// was emptied and nothing else that could attack it has changed.
inline bool attackedThrough(const Board& board, int king, int from, int bySide) {
  const int d = LineThrough.direction[king][from];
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

// Whether move m (of the side to move, legal or not yet tested) checks the
// other side's king: the moved piece from its target, or a slider of the
// mover behind the emptied origin. Castling, en passant and promotion, and
// boards without exactly one enemy king, answer unknown (-1): make the move.
inline int givesCheckQuick(const Board& board, Move m) {
  if (m.bits & (Castle | EnPassant | Promotion)) return -1;
  const int us = board.sideToMove;
  const uint64_t kings = board.kindSquares[King] & board.occupied[us ^ 1];
  if (kings == 0 || (kings & (kings - 1)) != 0) return -1;
  const int king = lowestBit(kings);
  const uint64_t own = board.occupied[us];
  const uint64_t all = ((own | board.occupied[us ^ 1]) & ~squareBit(m.from)) | squareBit(m.to);
  const int kind = board.piece[m.from];
  // Directly.
  switch (kind) {
    case Pawn:
      if (Rays.pawnCaptureMask[us][m.to] >> king & 1) return 1;
      break;
    case Knight:
      if (Rays.knightMask[m.to] >> king & 1) return 1;
      break;
    case King:
      break;
    default: {
      const int d = LineThrough.direction[king][m.to];
      if (d >= 0 && (kind == Queen || (kind == Bishop) == DiagonalLine[d]) && firstOnLine(Rays, king, d, all) == m.to)
        return 1;
    }
  }
  // By discovery: the first piece on the line from the king through the
  // origin is a slider of the mover's that moves along that line.
  const int d = LineThrough.direction[king][m.from];
  if (d < 0) return 0;
  const int t = firstOnLine(Rays, king, d, all);
  if (t < 0 || t == m.to || !(own >> t & 1)) return 0;
  return (lineSliders(board, d) >> t & 1) ? 1 : 0;
}
