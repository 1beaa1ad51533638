// Target squares precomputed per square: the squares along each line in
// order, and the knight, king and pawn-capture steps as bits, so the hot
// loops read arrays instead of walking the mailbox.
#pragma once

#include <cstdint>

#include "board/board.h"

// Line directions in the order of the queen's mailbox steps:
// -11, -10, -9, -1, 1, 9, 10, 11 (up-left, up, up-right, left, right, ...).
constexpr int LineSteps[8] = {-11, -10, -9, -1, 1, 9, 10, 11};
// The directions of StepOffsets[Bishop] and StepOffsets[Rook], in that order.
constexpr int BishopLines[4] = {0, 2, 5, 7};
constexpr int RookLines[4] = {1, 3, 4, 6};
constexpr bool DiagonalLine[8] = {true, false, true, false, false, true, false, true};

struct RayTables {
  uint8_t ray[64][8][7];    // squares along a line from the square, nearest first
  uint8_t length[64][8];    // squares on that line before the edge
  uint64_t lineMask[64][8];  // the squares of ray[sq][d] as bits
  uint64_t knightMask[64];
  uint64_t kingMask[64];
  uint64_t pawnCaptureMask[2][64];  // the two diagonal steps forward, towards file a first
  uint64_t bishopMask[64];  // the four diagonal lines together
  uint64_t rookMask[64];    // the four straight lines together
};

// The files a and h as squares.
constexpr uint64_t FileASquares = 0x0101010101010101ull;
constexpr uint64_t FileHSquares = FileASquares << 7;

// Lines 4..7 run towards higher squares: their nearest piece is the lowest bit.
constexpr bool AscendingLine[8] = {false, false, false, false, true, true, true, true};

// The nearest piece of the occupancy on line d from sq, or -1 when the line is empty.
inline int firstOnLine(const RayTables& rays, int sq, int d, uint64_t occupancy) {
  const uint64_t hit = rays.lineMask[sq][d] & occupancy;
  if (hit == 0) return -1;
  return AscendingLine[d] ? __builtin_ctzll(hit) : 63 - __builtin_clzll(hit);
}

namespace rays_detail {

// A mailbox step as a row and file change (10 squares to a row).
constexpr int rowStep(int offset) { return offset >= 0 ? (offset + 5) / 10 : -((-offset + 5) / 10); }
constexpr int fileStep(int offset) { return offset - 10 * rowStep(offset); }
constexpr bool inside(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

constexpr RayTables makeRayTables() {
  constexpr int KnightSteps[8] = {-21, -19, -12, -8, 8, 12, 19, 21};
  RayTables t{};
  for (int sq = 0; sq < 64; ++sq) {
    const int row = rowOf(sq);
    const int file = fileOf(sq);
    for (int d = 0; d < 8; ++d) {
      const int dr = rowStep(LineSteps[d]);
      const int df = fileStep(LineSteps[d]);
      int n = 0;
      for (int r = row + dr, f = file + df; inside(r, f); r += dr, f += df) t.ray[sq][d][n++] = static_cast<uint8_t>(8 * r + f);
      t.length[sq][d] = static_cast<uint8_t>(n);
      for (int k = 0; k < n; ++k) t.lineMask[sq][d] |= uint64_t{1} << t.ray[sq][d][k];
      (DiagonalLine[d] ? t.bishopMask[sq] : t.rookMask[sq]) |= t.lineMask[sq][d];
      if (n > 0) t.kingMask[sq] |= uint64_t{1} << t.ray[sq][d][0];
    }
    // Light pawns capture towards row 0 (s - 9, s - 7), dark ones towards row 7 (s + 7, s + 9).
    if (row > 0 && file > 0) t.pawnCaptureMask[Light][sq] |= uint64_t{1} << (sq - 9);
    if (row > 0 && file < 7) t.pawnCaptureMask[Light][sq] |= uint64_t{1} << (sq - 7);
    if (row < 7 && file > 0) t.pawnCaptureMask[Dark][sq] |= uint64_t{1} << (sq + 7);
    if (row < 7 && file < 7) t.pawnCaptureMask[Dark][sq] |= uint64_t{1} << (sq + 9);
    for (int step : KnightSteps) {
      const int r = row + rowStep(step);
      const int f = file + fileStep(step);
      if (inside(r, f)) t.knightMask[sq] |= uint64_t{1} << (8 * r + f);
    }
  }
  return t;
}

}  // namespace rays_detail

inline constexpr RayTables Rays = rays_detail::makeRayTables();
