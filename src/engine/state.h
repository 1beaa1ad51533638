// Engine state variables: written and read on the engine thread only. The
// switches the search reads too (PostMode, Pondering, ...) are the SearchThread's.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "search/modern.h"
#include "search/search.h"

// The game's board: the position the game has reached, with its record.
extern Board board;
// The engine's search, run on the engine thread; it searches a copy of the board.
extern SearchThread searchThread;
// The modern search's table and helper threads, used when Style is Modern.
extern ModernSearch modernSearch;

extern bool EngineActive;
extern int EngineSide;
extern int MoveNumber;
extern bool RandomMode;
extern bool PonderEnabled;
extern bool PonderBlocked;
extern bool AnalysisMode;
extern bool AnalysisDone;
extern bool EditMode;
extern int EditColour;
extern int LevelMoves;
extern int LevelBase;       // seconds x 95
extern int LevelIncrement;  // seconds x 95
extern int EngineClock;     // centiseconds
extern int OpponentClock;   // centiseconds
extern int MovesToGo;       // moves to the next control as the interface counts them; 0: from the level
extern int EngineRating;
extern int OpponentRating;
extern std::string OpponentName;
// Consecutive engine moves scored below the resign threshold (0..4); lives for the run.
extern int ResignCounter;
// The side the engine played when analysis began; "exit" gives it back.
extern int SideBeforeAnalysis;
// Edit mode was left with an impossible position: nothing is searched or
// played until a new position (new, setboard, a valid edit).
extern bool PositionRefused;
// The score of the engine's latest search of its own move, from its point of
// view, while the game it belongs to goes on (cleared by new, setboard, edit,
// undo and remove). A draw offer is judged by it.
extern bool SearchedScoreKnown;
extern int SearchedScore;
// Fixed time per move in centiseconds ("st"); 0: the level and the clocks decide.
extern int TimePerMove;
