// The engine thread: its loop, the command table and its handlers, playing
// the engine's move and the new-game reset.
#pragma once

#include <cstdint>
#include <string>

#include "search/search.h"

struct EngineMessage;

struct HandleOutcome {
  std::string replyText;
  bool stop = false;
};

// Budget of analysis and pondering, in centiseconds (ten hours): a message ends them.
constexpr int ThinkForeverBudget = 3600000;

// Body of the engine thread; returns when Quit has been handled.
void engineLoop();
// Installs the engine's search hooks: polling the command queue and writing
// thinking lines through the reporter. The loop does it at its start.
void installSearchHooks();

// Carries out one message between searches and deletes it.
HandleOutcome handleMessage(EngineMessage* message);
// What a message does to a running search; a message carried out on the spot
// stays queued for the caller to remove.
PollResult HandleMessageWhileThinking(EngineMessage* message);
// The search's poll: looks at the queue's head and removes what it carried out.
PollResult pollCommands();

// The clocks and the level of the game as the search's time allocation reads them.
TimeControl timeControl();
// The time budget of the engine's move (centiseconds): the fixed time per move
// when one is set, else the allocation from the level and the clocks. late: the
// centiseconds the interface's clock has already run before the search (the
// timing run at start-up, say); they come off the fixed time, or off the
// interface's clock before it is shared out.
int moveBudget(int late = 0);
// A budget planned on an interface's clock less the Move Overhead setting (the
// interface's own delay), never below MinOverheadBudget (nor above the budget).
constexpr int MinOverheadBudget = 1;  // centiseconds
int keepBackOverhead(int budget);
// Every search of the engine, in both protocols: the one call into the search.
SearchResult runSearch(const SearchRequest& request);
// The request of a search of the game position with the game's limits ("st"
// spends the whole budget, "sd" caps the iterations).
SearchRequest searchRequest(SearchKind kind, int budget);
// Centiseconds since the command taken last from the queue was queued.
int sinceLastCommand();
// The expected reply of the latest search (the pondered move while pondering);
// Move::none() when there is none.
Move HintMove();
// The "stat01" line of the running or latest search.
void PrintSearchStatus();
// Plays the search's move and reports it, with game ends, resignation and statistics.
void completeEngineMove(const SearchResult& result);
void newGameReset();
// Times make, evaluate and take back in the current position and sets heartbeatMask
// (part of newGameReset; open for tests and tools). Only the first call measures;
// later ones keep the mask and log it again.
void calibrateHeartbeat();

// Console clocks: kept from the start, in protocol mode too, until "time", "otim"
// or "uci" arrives; then the interface's clocks count. Default: five minutes a
// side, no increment.
bool consoleClocksKept();
void stopKeepingConsoleClocks();
// "level" in the console: its moves, base (seconds) and increment (milliseconds); both
// clocks start afresh.
void consoleLevel(int moves, int64_t baseSeconds, int64_t incrementMs);
// A level's time as the allocation reads it: seconds x 95, here from milliseconds
// (rounded), so that a fractional increment counts.
int levelUnits(int64_t milliseconds);
// Both clocks back to the level's base (a new game).
void restartConsoleClocks();
// The position changed other than by a move: the side to move's clock runs from now.
void consoleTurnStarts();
// A move of mover, its moverMoveNumber-th: its clock is charged, the increment
// added, and at the level's number of moves the next period's base.
void consoleMoveMade(int mover, int moverMoveNumber);
// Centiseconds left on the side's console clock, its running time counted.
int64_t consoleClock(int side);
// The console clocks and level as the time allocation reads them.
TimeControl consoleTimeControl();
