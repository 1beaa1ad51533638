// Staged static evaluation: 1024 units = one pawn, from the side to move's view.
#pragma once

#include <cstdint>

#include "board/board.h"

// The position evaluated and searched, shared with the engine for now.
extern Board board;

enum EvalStage : int { Complete = 0, Medium = 1, Fast = 2 };
enum GameStage : int { Opening = 0, Middlegame = 1, EarlyEnding = 2, LateEnding = 3 };

// Term values per colour (index Light, Dark) before weighting.
struct EvalTerms {
  int totalMaterial[2];
  int lastPieceMaterial[2];  // of the latest evaluation, read by the game-stage rule
  int pieceMaterial[2];
  int pawnMaterial[2];
  int twoBishops[2];
  int bishopTrap[2];
  int pawnStructure[2];
  int bishopSquares[2];
  int knightSquares[2];
  int rookFiles[2];
  int kingPosition[2];
  int rookPair[2];
  int knightOutposts[2];
  int bishopOutposts[2];
  int development[2];
  int bishopMobility[2];
  int knightMobility[2];
  int rookMobility[2];
  int queenMobility[2];
  int kingAttack[2];
  int soloQueen;  // white's point of view
};

struct EvalCounters {
  int64_t Evals = 0;
  int64_t Complete = 0;
  int64_t Medium = 0;
  int64_t Fast = 0;
};

extern EvalTerms evalTerms;
extern EvalCounters evalCounters;
extern int gameStage;  // GameStage; set once per search by computeGameStage

// Pawns per file, indexed [colour][file + 1]; entries 0 and 9 are guards for
// the files beside a and h. backRow is the row of the side's most backward
// pawn on the file: largest row for Light (-1 when none), smallest for Dark
// (8 when none). Rebuilt by the Complete and Medium passes.
struct PawnFileTables {
  int count[2][10];
  int backRow[2][10];
};

// Number of pieces of each colour attacking each square, looking through
// friendly pieces of the same line. The Complete pass keeps the counts
// bit-sliced (eval/attacks.h); fillAttackCounts writes them here, and the
// square-by-square reference build fills them directly.
struct AttackMaps {
  int count[2][64];
};

// Values the driver computes while combining, white's point of view.
struct EvalDriverValues {
  int hotSpots;  // Complete only
  int castling;
  int ratio;
};

extern PawnFileTables pawnFiles;
extern AttackMaps attackMaps;
extern EvalDriverValues evalDriverValues;

int evaluate(int stage);

// One evaluation kept for a second look at the same position in the same
// stage: its value and the piece material the evaluation leaves behind.
struct EvalRecord {
  bool known = false;
  int stage = Complete;
  int value = 0;
  int pieceMaterial[2] = {0, 0};
};
// evaluate, noting the result in record.
int evaluate(int stage, EvalRecord& record);
// The recorded value, counted as an evaluation of its stage and leaving the
// recorded piece material as evaluate would. Only for the recorded position.
int repeatEvaluation(const EvalRecord& record);
void computeGameStage();
// The game-stage rule's material back at the initial position's (a new game).
void resetEvalState();

// evaluate for the search: an evaluation of a position already evaluated in
// the same stage since the search began is read back from a bounded table
// (2 MB), counted and leaving the piece material as evaluate would. Fast
// evaluations, cheaper than a look-up, are always made afresh.
int evaluateInSearch(int stage);
// The same in two steps: the probe names the position's table entry and
// starts loading it; evaluateInSearch(probe) reads it, while the board still
// holds that position (or holds it again).
struct EvalProbe {
  bool usable = false;  // the table serves the position
  int stage = Fast;
  uint64_t key = 0;
};
EvalProbe prefetchEvaluation(int stage);
int evaluateInSearch(const EvalProbe& probe);
int evaluateInSearch(const EvalProbe& probe, EvalRecord& record);
// Forgets the table's evaluations (each search starts one, through computeGameStage).
void startEvaluationGeneration();

// The term pass of the stage and the weighted sum before the final shift
// (white's point of view). evaluate is this sum shifted by NormalizeS and
// negated for Dark to move; it counts as one evaluation.
int64_t evaluateSum(int stage);

// Single terms, read from the board and the tables of the latest pass.
// kingPositionValue scales by the opponent's piece material in evalTerms.
int kingPositionValue(int square, int side);
int bishopTrapValue(int square, int side);  // 0 or -1536
int castlingValue();                        // white minus black
int materialRatioValue(int whiteTotal, int blackTotal);
// From attackMaps.count, the reference of the Complete pass's own values.
int kingAttackValue(int square, int side);
int hotSpotValue();
