// The engine state variables, with their values at program start.
#include "engine/state.h"

#include "board/board.h"

namespace {

Board initialBoard() {
  Board b;
  resetBoard(b);
  return b;
}

}  // namespace

Board board = initialBoard();
SearchThread searchThread;
ModernSearch modernSearch;

bool EngineActive = true;
int EngineSide = Dark;
int MoveNumber = 1;
bool RandomMode = false;
bool PonderEnabled = false;
bool PonderBlocked = false;
bool AnalysisMode = false;
bool AnalysisDone = false;
bool EditMode = false;
int EditColour = Light;
int LevelMoves = 0;
int LevelBase = 0;
int LevelIncrement = 0;
int EngineClock = 0;
int OpponentClock = 0;
int MovesToGo = 0;
int EngineRating = 1000;
int OpponentRating = 1000;
std::string OpponentName;
int ResignCounter = 0;
int SideBeforeAnalysis = Dark;
bool PositionRefused = false;
bool SearchedScoreKnown = false;
int SearchedScore = 0;
int TimePerMove = 0;
