// Game-record step shared by the reset, the FEN loader and recordGameMove.
#pragma once

#include "board/board.h"

// Records the position now on the board as a new game-record entry reached by
// the move; appendText adds the move's text to the game's move text.
void recordPosition(Board& board, Move move, bool appendText);
