// Endings with too little material: a side that cannot mate keeps none of
// its evaluation, and drawish endings keep only part of it. For a search
// that applies the scale to the weighted evaluation.
#pragma once

#include "board/board.h"

// Scales are in 64ths of the evaluation.
constexpr int FullScale = 64;

// Neither side has the material to mate at all: kings alone, a king and one
// minor piece against a bare king, or bishops of one square colour only.
bool deadByMaterial(const Position& pos);

// The share of its advantage, in 64ths, that side strong keeps with the
// material on the board:
// - 0 when it cannot force mate: no pawns and at most one minor piece, or
//   two knights against a bare king (also when nobody can mate at all);
// - a quarter without pawns when it is at most a minor piece up (a rook
//   against a minor, rook and minor against a rook, equal pieces);
// - 0 for pawns on one rook file alone or with a bishop that does not cover
//   their promotion corner, the defending king (without pawns) next to it;
// - a quarter for opposite-coloured bishops alone with the pawns when it is
//   at most one pawn up, else a half; three quarters with other pieces too;
// - the whole evaluation otherwise.
int materialScale(const Position& pos, int strong);

// An evaluation from the side to move's point of view, scaled by the
// material scale of the side it favours (rounded towards 0).
int scaleForMaterial(const Position& pos, int evaluation);
