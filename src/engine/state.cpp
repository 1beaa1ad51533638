// The engine thread's game and search, with their values at program start.
#include "engine/state.h"

#include "board/board.h"

Game::Game() { resetBoard(board); }

Game game;
SearchThread searchThread;
