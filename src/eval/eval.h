// Staged static evaluation: 1024 units = one pawn, from the side to move's view.
#pragma once

#include <cstdint>

enum EvalStage : int { Complete = 0, Medium = 1, Fast = 2 };
enum GameStage : int { Opening = 0, Middlegame = 1, EarlyEnding = 2, LateEnding = 3 };

// Term values per colour (index Light, Dark) before weighting.
struct EvalTerms {
  int totalMaterial[2];
  int lastPieceMaterial[2];  // mirrored in board.lastPieceMaterial for the game-stage rule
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

int evaluate(int stage);
void computeGameStage();
