// Portable game notation: a game written with its tags and standard-notation
// moves, and the first game of a text read back.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"

struct PgnTag {
  std::string name;
  std::string value;
};

struct PgnGame {
  std::vector<PgnTag> tags;  // in the order read, or to be written after the roster
  std::string fen;           // the starting position; empty for the initial one
  std::vector<Move> moves;
  std::string result = "*";  // "1-0", "0-1", "1/2-1/2" or "*"
};

// The value of the tag, empty when the game has none; setting one replaces
// its value or appends it.
std::string pgnTag(const PgnGame& game, const std::string& name);
void setPgnTag(PgnGame& game, const std::string& name, const std::string& value);

// Sets the board to the game's starting position and plays its moves as game
// moves. False when the FEN does not load (the board is left as it was) or at
// the first move that is not legal (the board holds the moves before it).
bool playPgnGame(Board& board, const PgnGame& game);

// The game in export form: the seven tags Event, Site, Date, Round, White,
// Black and Result ("?", and "????.??.??" for the date, where the game has
// none; Result is the game's result), SetUp and FEN when it starts from a
// set-up position, the game's other tags, a blank line, then the moves in
// standard notation with their numbers and the result, in lines of at most
// 79 characters. Moves stop at the first that is not legal.
std::string writePgn(const PgnGame& game);

// Reads the first game of a PGN text: its tags (the starting position from
// FEN), and the moves of its main line; comments ({...} and ; to the end of
// the line), variations, numeric annotations ($n), move numbers and "%"
// escape lines are skipped. The result is the game's termination marker, else
// its Result tag, else "*". False with a reason when a tag is malformed, the
// FEN does not load or a move of the main line is not legal.
bool readPgn(const std::string& text, PgnGame& game, std::string& error);

// The moves that lead through the board's game record from its first entry,
// and that entry's position as a FEN with the given full-move number (empty
// for the initial position). False when two entries are not one legal move
// apart (a side to move changed by hand); the moves before them are kept.
bool recordedGame(const Board& board, int firstMoveNumber, PgnGame& game);
