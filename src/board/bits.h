// The bit toolkit of the board, the evaluation and the attack test: a
// square's bit, counting and finding set bits, a loop over them, and the
// tables precomputed per square (the squares along each line in order, the
// knight, king and pawn-capture steps as bits, the line between two squares,
// line attacks by occupancy lookup and the rings around a king), so the hot
// loops read arrays instead of walking the mailbox.
#pragma once

#include <cstdint>

#include "board/board.h"

constexpr uint64_t squareBit(int sq) { return uint64_t{1} << sq; }
inline int popCount(uint64_t b) { return __builtin_popcountll(b); }
// The lowest and highest set bit of a non-empty set.
inline int lowestBit(uint64_t b) { return __builtin_ctzll(b); }
inline int lowestBit(uint32_t b) { return __builtin_ctz(b); }
inline int highestBit(uint64_t b) { return 63 - __builtin_clzll(b); }

// The squares of a set, lowest first: for (int sq : squaresOf(b)).
class SquaresOf {
 public:
  class Iterator {
   public:
    explicit Iterator(uint64_t b) : bits_(b) {}
    int operator*() const { return lowestBit(bits_); }
    Iterator& operator++() {
      bits_ &= bits_ - 1;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return bits_ != o.bits_; }

   private:
    uint64_t bits_;
  };
  explicit SquaresOf(uint64_t b) : bits_(b) {}
  Iterator begin() const { return Iterator(bits_); }
  Iterator end() const { return Iterator(0); }

 private:
  uint64_t bits_;
};
inline SquaresOf squaresOf(uint64_t b) { return SquaresOf(b); }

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
  return AscendingLine[d] ? lowestBit(hit) : highestBit(hit);
}

namespace bits_detail {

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
      for (int k = 0; k < n; ++k) t.lineMask[sq][d] |= squareBit(t.ray[sq][d][k]);
      (DiagonalLine[d] ? t.bishopMask[sq] : t.rookMask[sq]) |= t.lineMask[sq][d];
      if (n > 0) t.kingMask[sq] |= squareBit(t.ray[sq][d][0]);
    }
    // Light pawns capture towards row 0 (s - 9, s - 7), dark ones towards row 7 (s + 7, s + 9).
    if (row > 0 && file > 0) t.pawnCaptureMask[Light][sq] |= squareBit(sq - 9);
    if (row > 0 && file < 7) t.pawnCaptureMask[Light][sq] |= squareBit(sq - 7);
    if (row < 7 && file > 0) t.pawnCaptureMask[Dark][sq] |= squareBit(sq + 7);
    if (row < 7 && file < 7) t.pawnCaptureMask[Dark][sq] |= squareBit(sq + 9);
    for (int step : KnightSteps) {
      const int r = row + rowStep(step);
      const int f = file + fileStep(step);
      if (inside(r, f)) t.knightMask[sq] |= squareBit(8 * r + f);
    }
  }
  return t;
}

// The line (RayTables direction) from one square through another, -1 when
// they share none.
struct LineTable {
  int8_t direction[64][64];
};

constexpr LineTable makeLineTable(const RayTables& rays) {
  LineTable t{};
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) t.direction[a][b] = -1;
    for (int d = 0; d < 8; ++d)
      for (int k = 0; k < rays.length[a][d]; ++k) t.direction[a][rays.ray[a][d][k]] = static_cast<int8_t>(d);
  }
  return t;
}

// Hot-spot rings around a king: distance one and distance two. Entry 64
// serves a missing king as a square on row 8, file a, below the board.
struct KingRingTable {
  uint64_t ring1[OffBoard + 1];
  uint64_t ring2[OffBoard + 1];
};

constexpr KingRingTable makeKingRings() {
  KingRingTable r{};
  for (int king = 0; king <= OffBoard; ++king) {
    for (int q = 0; q < 64; ++q) {
      int rows = rowOf(king) - rowOf(q);
      int files = fileOf(king) - fileOf(q);
      rows = rows < 0 ? -rows : rows;
      files = files < 0 ? -files : files;
      const int d = rows > files ? rows : files;
      if (d == 1) r.ring1[king] |= squareBit(q);
      if (d == 2) r.ring2[king] |= squareBit(q);
    }
  }
  return r;
}

// Line attacks by occupancy lookup: the six inner squares of a line (files b
// to g, or rows 1 to 6 of a file) gathered into an index by one multiply; a
// line stops at its first blocker, which it attacks.
struct LineLookupTable {
  uint64_t rowFill[8][64];   // by file and inner files: the attacked files in every row
  uint64_t fileAttack[8][64];  // by row and inner rows: the attacked squares of file a
  uint8_t rowAttack[8][64];  // by file and inner files: the attacked files of one row
  uint64_t diagonal[64];     // the square's line along steps of 9 (a8 to h1)
  uint64_t antiDiagonal[64];  // along steps of 7 (h8 to a1)
};

constexpr LineLookupTable makeLineLookups() {
  LineLookupTable t{};
  for (int at = 0; at < 8; ++at) {
    for (int inner = 0; inner < 64; ++inner) {
      const int occupied = inner << 1;  // bit i: file (or row) i holds a blocker
      int reached = 0;
      for (int i = at - 1; i >= 0; --i) {
        reached |= 1 << i;
        if (occupied >> i & 1) break;
      }
      for (int i = at + 1; i < 8; ++i) {
        reached |= 1 << i;
        if (occupied >> i & 1) break;
      }
      t.rowAttack[at][inner] = static_cast<uint8_t>(reached);
      t.rowFill[at][inner] = static_cast<uint64_t>(reached) * 0x0101010101010101ULL;
      for (int i = 0; i < 8; ++i) {
        if (reached >> i & 1) t.fileAttack[at][inner] |= squareBit(8 * i);
      }
    }
  }
  for (int sq = 0; sq < 64; ++sq) {
    for (int q = 0; q < 64; ++q) {
      if (rowOf(q) - fileOf(q) == rowOf(sq) - fileOf(sq)) t.diagonal[sq] |= squareBit(q);
      if (rowOf(q) + fileOf(q) == rowOf(sq) + fileOf(sq)) t.antiDiagonal[sq] |= squareBit(q);
    }
  }
  return t;
}

}  // namespace bits_detail

inline constexpr RayTables Rays = bits_detail::makeRayTables();
inline constexpr bits_detail::LineTable LineThrough = bits_detail::makeLineTable(Rays);
inline constexpr bits_detail::KingRingTable KingRings = bits_detail::makeKingRings();
// Line attacks of the evaluation's maps, by the occupancy of the line.
inline constexpr bits_detail::LineLookupTable LineLookups = bits_detail::makeLineLookups();
