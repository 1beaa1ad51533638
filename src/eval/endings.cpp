// The material rules of drawn and drawish endings.
#include "eval/endings.h"

#include "board/bits.h"
#include "board/listkey.h"

namespace {

constexpr uint64_t makeDarkSquares() {
  uint64_t squares = 0;
  for (int sq = 0; sq < 64; ++sq)
    if ((fileOf(sq) + rowOf(sq)) % 2 == 1) squares |= squareBit(sq);  // a8 light, h8 dark, a1 dark
  return squares;
}
constexpr uint64_t DarkSquares = makeDarkSquares();

constexpr int QuarterScale = FullScale / 4;
constexpr int HalfScale = FullScale / 2;
constexpr int ThreeQuarterScale = 3 * FullScale / 4;

// A side's material by kind, read from the bit sets.
struct SideMaterial {
  int count[King];  // pawns to queens
  uint64_t bishops;
  int pieces;       // knights to queens
  int pieceValue;   // their material (the list material's values)
};

SideMaterial materialOf(const Position& pos, int side) {
  SideMaterial m{};
  for (int kind = Pawn; kind < King; ++kind) {
    m.count[kind] = popCount(pos.kindSquares[kind] & pos.occupied[side]);
    if (kind != Pawn) {
      m.pieces += m.count[kind];
      m.pieceValue += m.count[kind] * ListMaterialOf[kind];
    }
  }
  m.bishops = pos.kindSquares[Bishop] & pos.occupied[side];
  return m;
}

inline bool onlyMinor(const SideMaterial& m) { return m.pieces == m.count[Knight] + m.count[Bishop]; }

// Pawns on one rook file only, with no piece or a bishop that cannot cover
// the corner they run to: the defending king next to that corner (or in it)
// is never driven out, and the pawns are stopped. The defender has no pawns
// (whose moves could leave it in zugzwang).
bool rookPawnsHeld(const Position& pos, int strong, const SideMaterial& s, const SideMaterial& w) {
  if (s.count[Pawn] == 0 || w.count[Pawn] > 0) return false;
  if (s.pieces != s.count[Bishop] || s.pieces > 1) return false;
  const uint64_t pawns = pos.kindSquares[Pawn] & pos.occupied[strong];
  int file;
  if ((pawns & ~FileASquares) == 0)
    file = 0;
  else if ((pawns & ~FileHSquares) == 0)
    file = 7;
  else
    return false;
  const int corner = (strong == Light ? 0 : 7) * 8 + file;  // row 0 is the eighth rank
  if (s.pieces == 1 && ((s.bishops & DarkSquares) != 0) == ((squareBit(corner) & DarkSquares) != 0)) return false;
  const uint64_t defender = pos.kindSquares[King] & pos.occupied[strong ^ 1];
  return (defender & (squareBit(corner) | KingRings.ring1[corner])) != 0;
}

}  // namespace

bool deadByMaterial(const Position& pos) {
  const SideMaterial a = materialOf(pos, Light), b = materialOf(pos, Dark);
  if (a.count[Pawn] + b.count[Pawn] > 0) return false;
  const int pieces = a.pieces + b.pieces;
  if (pieces <= 1) return pieces == 0 || onlyMinor(a.pieces ? a : b);
  // Bishops only, all on squares of one colour.
  const uint64_t bishops = a.bishops | b.bishops;
  return pieces == popCount(bishops) && ((bishops & DarkSquares) == 0 || (bishops & ~DarkSquares) == 0);
}

int materialScale(const Position& pos, int strong) {
  if (strong != Light && strong != Dark) return FullScale;
  const SideMaterial s = materialOf(pos, strong), w = materialOf(pos, strong ^ 1);
  if (deadByMaterial(pos)) return 0;
  if (s.count[Pawn] == 0) {
    if (s.pieces <= 1 && onlyMinor(s)) return 0;
    if (s.pieces == 2 && s.count[Knight] == 2 && w.pieces + w.count[Pawn] == 0) return 0;
    if (s.pieceValue - w.pieceValue <= ListMaterialOf[Bishop]) return QuarterScale;
  }
  if (rookPawnsHeld(pos, strong, s, w)) return 0;
  const bool oppositeBishops = s.count[Bishop] == 1 && w.count[Bishop] == 1 &&
                               ((s.bishops & DarkSquares) != 0) != ((w.bishops & DarkSquares) != 0);
  if (oppositeBishops) {
    if (s.pieces == 1 && w.pieces == 1) return s.count[Pawn] - w.count[Pawn] <= 1 ? QuarterScale : HalfScale;
    return ThreeQuarterScale;
  }
  return FullScale;
}

int scaleForMaterial(const Position& pos, int evaluation) {
  if (evaluation == 0) return 0;
  const int favoured = evaluation > 0 ? pos.sideToMove : pos.sideToMove ^ 1;
  const int scale = materialScale(pos, favoured);
  return scale == FullScale ? evaluation : evaluation * scale / FullScale;
}
