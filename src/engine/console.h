// The console's commands for a person: moves in standard notation, the board
// after every move, and the game saved and loaded as PGN.
#pragma once

#include <string>

#include "board/board.h"
#include "engine/engine.h"

struct EngineMessage;

// A move in standard notation: played as a typed coordinate move, refused as one.
HandleOutcome sanMove(const EngineMessage& m);
// The board and both clocks after every move, on or off.
HandleOutcome boardDisplay(const EngineMessage& m);
// The game so far written as PGN to the file, with its result.
HandleOutcome saveGame(const EngineMessage& m);
// The game set to the first game of the PGN file; a bad file changes nothing.
HandleOutcome loadGame(const EngineMessage& m);

// A result the position does not show (a resignation, an accepted draw, a
// "result" command), in the Result message's codes: 0 White wins, 1 drawn,
// 2 Black wins, 3 unknown. A saved game carries it while the game stands
// where it was declared.
void declareGameResult(int resultCode);

// While pondering: the text names the predicted reply in the position before
// it (the record's entry before the board's).
bool sanNamesPonderMove(const std::string& text, Move predicted);

// After a game move of either side, with the move on the record: the board
// and the clocks, when the display is on.
void showMovePlayed(Move move);
