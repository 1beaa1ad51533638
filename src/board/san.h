// Standard algebraic notation ("Nf3", "exd5", "O-O", "e8=Q", "Nbd2"), read
// and written for the position on a board.
#pragma once

#include <string>

#include "board/board.h"

// The legal move of the board's position that the text names. Accepted:
// castling as O-O / O-O-O (or with zeros), a piece letter in upper case
// (none for a pawn), the origin's file, rank or both where the text needs
// them, an optional "x" before a capture's square, the promotion as "=Q" or
// "Q" (either case), and any trailing "+", "#", "!" and "?". False for text
// that names no legal move, or more than one (an ambiguous "Nd2" with knights
// on b1 and f3), or that is malformed; the board is left as it was.
bool parseSan(Board& board, const std::string& text, Move& move);

// The text has the form parseSan reads, whatever the position.
bool isSanText(const std::string& text);

// The move in standard notation with the fewest origin characters that tell
// it apart, "+" after a check and "#" after a mate. A move that is not legal
// in the position is written in coordinates ("e7e8q").
std::string moveToSan(Board& board, Move m);
