// The score scale shared by the evaluation, the search, the engine and the
// protocols: signed 32-bit scores from the side to move's point of view.
#pragma once

// One pawn: shown as 1.00, and as 100 in a thinking line (centipawns).
constexpr int PawnScore = 1024;
constexpr double ScorePerCentipawn = PawnScore / 100.0;

// Mate: the side to move mated at ply p scores (p - 101) pawns, so a mate
// found nearer the root scores more (mate in one is 102400 at the root).
constexpr int MateAtPly0 = 101 * PawnScore;
constexpr int MatePlyStep = PawnScore;
constexpr int matedScore(int ply) { return ply * MatePlyStep - MateAtPly0; }
// The score of the side that mates with its move at the root.
constexpr int MateInOneScore = -matedScore(1);

// A score in pawns (1.00 a pawn) and in centipawns, as the texts show them.
constexpr double scoreInPawns(int score) { return score / static_cast<double>(PawnScore); }
constexpr double scoreInCentipawns(int score) { return score / ScorePerCentipawn; }
