// The tests' name for the game's board, which most fixtures set up and read.
#pragma once

#include "engine/game.h"

inline Board& board = game.board;
