// Attack-map building for the Complete pass. The pass hands each listed piece
// to addAttacker; finishAttackMaps then computes every attack set and the
// mobility terms, and sums the sets into bit-sliced counters, which the king
// attack and the hot spots read with masks.
#pragma once

#include <cstdint>

#include "eval/eval.h"

// Values of the attack terms, for the bit-sliced build and its reference.
namespace attackterms {
constexpr int KnightMobilityStep = 10;
constexpr int BishopMobilityStep = 15;
constexpr int RookMobilityStep = 20;
constexpr int KingAttackUnit = 128;
constexpr int AllCoveredPenalty = 512;
constexpr int OneOpenPenalty = 128;
constexpr int HotSpotUnit = 32;
}  // namespace attackterms

// The side's king: the first entry of its list range; OffBoard when missing.
int kingSquareOf(int side);

// The squares of the listed pieces by colour and kind, gathered by the pass.
struct AttackerSquares {
  uint64_t pieces[2][6];
};
extern AttackerSquares attackers;

// Starts a build.
inline void clearAttackMaps() {
  for (int side = 0; side < 2; ++side) {
    for (int kind = 0; kind < 6; ++kind) attackers.pieces[side][kind] = 0;
  }
}
// A listed piece of the side; kind Pawn to King.
inline void addAttacker(int square, int kind, int side) { attackers.pieces[side][kind] |= uint64_t{1} << square; }
// Builds the counters and sets the four mobility terms of both sides in t;
// queenStep is the queen's mobility per square reached.
void finishAttackMaps(EvalTerms& t, int queenStep);

// Read the counters of the latest finished build.
int kingAttackTerm(int square, int side);
int hotSpotTerm();
// Writes the counters out as attackMaps.count.
void fillAttackCounts();

// The square-by-square build into attackMaps.count, the reference of the
// bit-sliced one (kingAttackValue and hotSpotValue read its maps).
struct ReferenceMobility {
  int knight[2], bishop[2], rook[2], queen[2];
};
ReferenceMobility buildReferenceAttackMaps(int queenStep);
