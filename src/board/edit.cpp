// Edit-mode operations: every change of a square rebuilds the piece lists.
#include "board/board.h"
#include "base/output.h"

namespace {

// Edits squares and castling rights in place. Single-square edits check their arguments, change
// color and piece, then call rebuildPieceAr, which derives PieceAr and PieceArIndex afresh from
// the 64 squares. The squares are thus the source and the lists the result, and a refused edit
// leaves the board untouched.
constexpr int LastRow = 7;

void setEmpty(Board& board, int sq) {
  board.color[sq] = Empty;
  board.piece[sq] = Empty;
  board.PieceArIndex[sq] = -1;
}

bool onBoard(int sq) { return sq >= 0 && sq < 64; }

}  // namespace

// The range bounds must be set beforehand. The first slot of each range is kept for the King, so
// with bounds 0, 16 and 32 a colour has 15 slots for the rest, filled in square order; a piece
// beyond them is taken off the board.
void rebuildPieceAr(Board& board) {
  for (int& entry : board.PieceAr) entry = OffBoard;
  int nextLight = board.lightBegin + 1;
  int nextDark = board.darkBegin + 1;
  bool overflow = false;
  for (int sq = 0; sq < 64; ++sq) {
    const int kind = board.piece[sq];
    if (kind == Empty) {
      board.PieceArIndex[sq] = -1;
      continue;
    }
    const bool light = board.color[sq] == Light;
    int p;
    if (kind == King) {
      p = light ? board.lightBegin : board.darkBegin;
    } else {
      int& next = light ? nextLight : nextDark;
      const int end = light ? board.darkBegin : board.rangeEnd;
      if (next >= end) {
        setEmpty(board, sq);
        overflow = true;
        continue;
      }
      p = next++;
    }
    board.PieceAr[p] = sq;
    board.PieceArIndex[sq] = p;
  }
  rebuildBoardSummaries(board);
  if (overflow) DebugLog("Edit", "Too many pieces! ", "\n");
}

void clearBoard(Board& board) {
  // The OffBoard entry is cleared too, because unused slots hold that index and looking a piece up
  // through them must give Empty.
  for (int sq = 0; sq <= OffBoard; ++sq) setEmpty(board, sq);
  board.roundTripsExact = true;
  rebuildPieceAr(board);
}

void clearSquare(Board& board, int square) {
  if (!onBoard(square)) {
    DebugLog("Edit", format("Square %d is not on the board", square), "\n");
    return;
  }
  setEmpty(board, square);
  rebuildPieceAr(board);
}

bool putPiece(Board& board, int kind, int square, int colour) {
  if (!onBoard(square) || kind < Pawn || kind > King) {
    DebugLog("Edit", format("Cannot put piece %d on square %d", kind, square), "\n");
    return false;
  }
  if (kind == Pawn && (rowOf(square) == 0 || rowOf(square) == LastRow)) {
    DebugLog("Edit", format("A pawn cannot stand on the first or last rank (square %d)", square), "\n");
    return false;
  }
  board.color[square] = colour == Light ? Light : Dark;
  board.piece[square] = kind;
  rebuildPieceAr(board);
  return true;
}

void changeCastleRight(Board& board, int code) {
  // Code 2 ands with 11 and so drops bit 4; code 6 sets it again.
  static constexpr int AndMasks[4] = {14, 13, 11, 7};
  static constexpr int OrBits[4] = {1, 2, 4, 8};
  if (code >= 0 && code < 4)
    board.castleRights &= AndMasks[code];
  else if (code >= 4 && code < 7)
    board.castleRights |= OrBits[code - 4];
  else
    board.castleRights |= OrBits[3];
}
