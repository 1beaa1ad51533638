// The values of the attack terms, shared by the bit-sliced attack build of the
// Complete pass and its square-by-square reference.
#pragma once

#include <cstdint>

#include "eval/eval.h"

namespace attackterms {
constexpr int KnightMobilityStep = 10;
constexpr int BishopMobilityStep = 15;
constexpr int RookMobilityStep = 20;
constexpr int KingAttackUnit = 128;
constexpr int AllCoveredPenalty = 512;
constexpr int OneOpenPenalty = 128;
constexpr int HotSpotUnit = 32;
}  // namespace attackterms
