// Engine state variables: written and read on the engine thread only.
#pragma once

#include <cstdint>
#include <string>

extern bool EngineActive;
extern int EngineSide;
extern int MoveNumber;
extern bool PostMode;
extern bool RandomMode;
extern bool PonderEnabled;
extern bool Pondering;
extern bool PonderHit;
extern bool PonderBlocked;
extern bool AnalysisMode;
extern bool AnalysisDone;
extern bool EditMode;
extern int EditColour;
extern bool searchAborted;
extern int64_t SearchStartClock;  // milliseconds
extern int LevelMoves;
extern int LevelBase;       // seconds x 95
extern int LevelIncrement;  // seconds x 95
extern int EngineClock;     // centiseconds
extern int OpponentClock;   // centiseconds
extern int EngineRating;
extern int OpponentRating;
extern std::string OpponentName;
extern int heartbeatMask;
