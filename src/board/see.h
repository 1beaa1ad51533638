// Static exchange evaluation: the material a move wins or loses when both
// sides then capture on its destination square, least valuable piece first,
// each free to stop. Pins and checks other than the King's own are not seen.
#pragma once

#include "board/board.h"

// Piece values of the exchange in evaluation units (a pawn is 1250), by kind;
// the King's exceeds all material, so it recaptures only onto a square that
// no enemy attacks any more.
constexpr int ExchangeValue[Empty + 1] = {1250, 4272, 4472, 6120, 15000, 100000, 0};

// The material balance of move m of the position for the side that makes it
// (a quiet move counts what the other side can win on its square; castling 0).
int staticExchange(const Position& pos, Move m);
// Whether staticExchange(pos, m) >= threshold.
bool seeAtLeast(const Position& pos, Move m, int threshold);
