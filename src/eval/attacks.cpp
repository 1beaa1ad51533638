// Attack maps from bitboards: each piece's attack set from lookups by the
// occupancy of its lines, the per-square counts kept bit-sliced (plane i holds
// bit i of every square's count), mobility, king attack and hot spots from
// popcounts against masks.
#include "eval/attacks.h"

#include "board/board.h"
#include "board/bits.h"
#include "eval/eval.h"

namespace {

using namespace attackterms;

constexpr int Planes = AttackPlanes;
// Attack sets per side: the pawns' two, then one per other listed piece.
constexpr int MaxSets = 34;

// A sum of bit counts, each scaled by a power of two (the build is
// configured with the popcount instruction where the machine has it).
struct Tally {
  int total = 0;
  void add(uint64_t x, int shift = 0) { total += popCount(x) << shift; }
  int sum() const { return total; }
};

// Files b..g of a line with one square per file, to bits 0..5.
inline int innerFiles(uint64_t line) { return static_cast<int>((line * 0x0202020202020202ULL) >> 58); }
// Rows 1..6 of file a, to bits 0..5.
inline int innerRows(uint64_t fileA) { return static_cast<int>((fileA * 0x0004081020408000ULL) >> 58); }

inline uint64_t diagonalAttacks(int sq, uint64_t blockers) {
  const uint64_t* fill = LineLookups.rowFill[fileOf(sq)];
  const uint64_t diagonal = LineLookups.diagonal[sq];
  const uint64_t anti = LineLookups.antiDiagonal[sq];
  return (fill[innerFiles(blockers & diagonal)] & diagonal) | (fill[innerFiles(blockers & anti)] & anti);
}

inline uint64_t straightAttacks(int sq, uint64_t blockers) {
  const int row = rowOf(sq);
  const int file = fileOf(sq);
  const uint64_t along = static_cast<uint64_t>(LineLookups.rowAttack[file][(blockers >> (8 * row + 1)) & 63]) << (8 * row);
  const uint64_t down = LineLookups.fileAttack[row][innerRows((blockers >> file) & FileASquares)] << file;
  return along | down;
}

// Adds sets[from, to) into the planes; a set with index i leaves every count
// at most i + 1, so its carry stops after `levels` planes.
template <int levels>
inline void sumSets(uint64_t (&plane)[Planes], const uint64_t* sets, int from, int to) {
  for (int i = from; i < to; ++i) {
    uint64_t carry = sets[i];
    for (int k = 0; k < levels; ++k) {
      const uint64_t next = plane[k] & carry;
      plane[k] ^= carry;
      carry = next;
    }
  }
}

inline int clampTo(int n, int limit) { return n < limit ? n : limit; }

void sumSets(uint64_t (&plane)[Planes], const uint64_t* sets, int n) {
  for (int k = 0; k < Planes; ++k) plane[k] = 0;
  sumSets<1>(plane, sets, 0, clampTo(n, 1));
  sumSets<2>(plane, sets, 1, clampTo(n, 3));
  sumSets<3>(plane, sets, 3, clampTo(n, 7));
  sumSets<4>(plane, sets, 7, clampTo(n, 15));
  sumSets<5>(plane, sets, 15, clampTo(n, 31));
  sumSets<6>(plane, sets, 31, n);
}

struct Mobility {
  int knight, bishop, rook, queen;
};

// One side's attack sets from its listed pieces, summed into its planes.
inline Mobility buildSide(const Board& board, const AttackerSquares& attackers, AttackCounters& counters, int side,
                          int queenStep) {
  const uint64_t* listed = attackers.pieces[side];
  const uint64_t own = board.occupied[side];
  const uint64_t all = own | board.occupied[side ^ 1];
  uint64_t sets[MaxSets];
  int n = 0;
  // Pawn captures: white towards row 0 (square - 9 off file a, square - 7 off
  // file h), black towards row 7 (square + 7, square + 9).
  const uint64_t pawns = listed[Pawn];
  sets[n++] = side == Light ? (pawns & ~FileASquares) >> 9 : (pawns & ~FileASquares) << 7;
  sets[n++] = side == Light ? (pawns & ~FileHSquares) >> 7 : (pawns & ~FileHSquares) << 9;
  for (uint64_t b = listed[King]; b != 0 && n < MaxSets; b &= b - 1) sets[n++] = Rays.kingMask[lowestBit(b)];
  // Mobility counts every square reached but an own stopper, a piece the
  // line does not look through.
  auto addSets = [&](uint64_t pieces, uint64_t blockers, auto attacksFrom) {
    Tally reached;
    for (uint64_t b = pieces; b != 0 && n < MaxSets; b &= b - 1) {
      const uint64_t set = attacksFrom(lowestBit(b), blockers);
      sets[n++] = set;
      reached.add(set & ~(own & blockers));
    }
    return reached.sum();
  };
  Mobility m;
  m.knight = KnightMobilityStep * addSets(listed[Knight], all, [](int sq, uint64_t) { return Rays.knightMask[sq]; });
  // A line stops at the first piece it does not look through, own pieces
  // included: a bishop looks through own queens, a rook through own rooks
  // and queens, a queen through both on its lines.
  const uint64_t diagonalBlockers = all & ~listed[Queen];
  const uint64_t straightBlockers = all & ~(listed[Rook] | listed[Queen]);
  m.bishop = BishopMobilityStep * addSets(listed[Bishop], diagonalBlockers, diagonalAttacks);
  m.rook = RookMobilityStep * addSets(listed[Rook], straightBlockers, straightAttacks);
  const uint64_t queenDiagonalBlockers = diagonalBlockers & ~listed[Bishop];
  Tally queens;
  for (uint64_t b = listed[Queen]; b != 0 && n < MaxSets; b &= b - 1) {
    const int sq = lowestBit(b);
    const uint64_t diagonal = diagonalAttacks(sq, queenDiagonalBlockers);
    const uint64_t straight = straightAttacks(sq, straightBlockers);
    sets[n++] = diagonal | straight;
    queens.add((diagonal & ~(own & queenDiagonalBlockers)) | (straight & ~(own & straightBlockers)));
  }
  m.queen = queenStep * queens.sum();
  sumSets(counters.plane[side], sets, n);
  return m;
}

// Edited boards whose lists miss pieces of the squares: the square walk, its
// counts cut into planes.
void buildByWalk(Evaluator& evaluator, const Board& board, EvalTerms& t, int queenStep) {
  const ReferenceMobility m = evaluator.buildReferenceAttackMaps(board, queenStep);
  const AttackMaps& attackMaps = evaluator.attackMaps;
  AttackCounters& counters = evaluator.counters;
  for (int side = Light; side <= Dark; ++side) {
    t.knightMobility[side] = m.knight[side];
    t.bishopMobility[side] = m.bishop[side];
    t.rookMobility[side] = m.rook[side];
    t.queenMobility[side] = m.queen[side];
    for (int k = 0; k < Planes; ++k) {
      uint64_t plane = 0;
      for (int q = 0; q < 64; ++q) plane |= static_cast<uint64_t>((attackMaps.count[side][q] >> k) & 1) << q;
      counters.plane[side][k] = plane;
    }
  }
}

}  // namespace

int kingSquareOf(const Board& board, int side) {
  const int begin = side == Light ? board.lightBegin : board.darkBegin;
  const int end = side == Light ? board.darkBegin : board.rangeEnd;
  if (begin < 0 || begin >= end || begin >= 32) return OffBoard;
  const int sq = board.PieceAr[begin];
  return sq >= 0 && sq < OffBoard ? sq : OffBoard;
}

namespace {

void buildFromLists(const Board& board, const AttackerSquares& attackers, AttackCounters& counters, EvalTerms& t,
                    int queenStep) {
  for (int side = Light; side <= Dark; ++side) {
    const Mobility m = buildSide(board, attackers, counters, side, queenStep);
    t.knightMobility[side] = m.knight;
    t.bishopMobility[side] = m.bishop;
    t.rookMobility[side] = m.rook;
    t.queenMobility[side] = m.queen;
    for (int kind = Pawn; kind <= King; ++kind) counters.pieces[side][kind] = attackers.pieces[side][kind];
  }
}

}  // namespace

void Evaluator::finishAttackMaps(const Board& board, EvalTerms& t, int queenStep) {
  if (board.allListed[Light] && board.allListed[Dark]) {
    // The lists hold exactly the pieces of the squares.
    buildFromLists(board, attackers, counters, t, queenStep);
  } else {
    buildByWalk(*this, board, t, queenStep);
    for (int side = Light; side <= Dark; ++side) {
      uint64_t* pieces = counters.pieces[side];
      for (int kind = Pawn; kind <= Empty; ++kind) pieces[kind] = 0;
      for (int sq : squaresOf(board.occupied[side])) {
        const int kind = board.piece[sq];
        pieces[kind >= Pawn && kind <= King ? kind : Empty] |= squareBit(sq);
      }
    }
  }
  const uint64_t* white = counters.plane[Light];
  const uint64_t* black = counters.plane[Dark];
  // white - black with a borrow chain; the final borrow marks black ahead.
  uint64_t diff[Planes];
  uint64_t borrow = 0;
  uint64_t anyWhite = 0;
  uint64_t anyBlack = 0;
  for (int k = 0; k < Planes; ++k) {
    const uint64_t x = white[k] ^ black[k];
    diff[k] = x ^ borrow;
    borrow = (~white[k] & black[k]) | (~x & borrow);
    anyWhite |= white[k];
    anyBlack |= black[k];
  }
  // Negate where black is ahead: complement and add one.
  uint64_t carry = borrow;
  uint64_t nonzero = 0;
  for (int k = 0; k < Planes; ++k) {
    const uint64_t v = diff[k] ^ borrow;
    counters.margin[k] = v ^ carry;
    carry = v & carry;
    nonzero |= counters.margin[k];
  }
  counters.any[Light] = anyWhite;
  counters.any[Dark] = anyBlack;
  counters.ahead[Dark] = borrow;
  counters.ahead[Light] = nonzero & ~borrow;
}

namespace {

inline int kingAttack(const Board& board, const AttackCounters& counters, int square, int side) {
  const uint64_t near = Rays.kingMask[square];
  // Squares where the enemy outnumbers the side, by how much.
  const uint64_t behind = near & counters.ahead[side ^ 1];
  Tally shortfall;
  for (int k = 0; k < Planes; ++k) shortfall.add(counters.margin[k] & behind, k);
  int value = -KingAttackUnit * shortfall.sum();
  const uint64_t occupied = board.occupied[Light] | board.occupied[Dark];
  const int neighbours = popCount(near);
  const int covered = popCount(near & (counters.any[side ^ 1] | occupied));
  if (covered == neighbours) value -= AllCoveredPenalty;
  else if (covered == neighbours - 1) value -= OneOpenPenalty;
  return value;
}

// One side's hot spots: the squares it controls, by margin up to 4 and
// doubled next to the enemy king (twice) and at distance two (once), and the
// enemy pieces on them.
inline int hotSpotsOf(const AttackCounters& counters, int side, int enemyKing) {
  const uint64_t controlled = counters.ahead[side];
  const uint64_t* margin = counters.margin;
  const uint64_t four = controlled & (margin[2] | margin[3] | margin[4] | margin[5]);
  const uint64_t two = controlled & margin[1] & ~four;
  const uint64_t one = controlled & margin[0] & ~four;
  const uint64_t ring1 = KingRings.ring1[enemyKing];
  const uint64_t ring2 = KingRings.ring2[enemyKing];
  const uint64_t far = ~(ring1 | ring2);
  // The weight margin x factor of a square is one of its margin bits shifted
  // by 0, 1 or 2, bit-sliced.
  Tally squares;
  squares.add(one & far);
  squares.add((two & far) | (one & ring2), 1);
  squares.add((four & far) | (two & ring2) | (one & ring1), 2);
  squares.add((four & ring2) | (two & ring1), 3);
  squares.add(four & ring1, 4);
  // Enemy pieces by value in sixteenths: pawn 1, knight and bishop 2, rook 4;
  // queens apart.
  const uint64_t* enemy = counters.pieces[side ^ 1];
  Tally pieces;
  pieces.add(controlled & enemy[Pawn]);
  pieces.add(controlled & (enemy[Knight] | enemy[Bishop]), 1);
  pieces.add(controlled & enemy[Rook], 2);
  return HotSpotUnit * squares.sum() + 16 * pieces.sum() + 512 * popCount(controlled & enemy[Queen]);
}

}  // namespace

int Evaluator::kingAttackTerm(const Board& board, int square, int side) const {
  if (square < 0 || square >= OffBoard) return 0;
  // Only a square the enemy holds by more costs anything.
  if ((Rays.kingMask[square] & counters.ahead[side ^ 1]) == 0) return 0;
  return kingAttack(board, counters, square, side);
}

int Evaluator::hotSpotTerm(const Board& board) const {
  const int white = counters.ahead[Light] != 0 ? hotSpotsOf(counters, Light, kingSquareOf(board, Dark)) : 0;
  const int black = counters.ahead[Dark] != 0 ? hotSpotsOf(counters, Dark, kingSquareOf(board, Light)) : 0;
  return white - black;
}

void Evaluator::fillAttackCounts() {
  for (int side = Light; side <= Dark; ++side) {
    for (int q = 0; q < 64; ++q) {
      int n = 0;
      for (int k = 0; k < Planes; ++k) n |= static_cast<int>((counters.plane[side][k] >> q) & 1) << k;
      attackMaps.count[side][q] = n;
    }
  }
}
