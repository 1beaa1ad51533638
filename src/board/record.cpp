// Game record, repetition list and the close-up of the piece lists.
#include "board/record.h"

#include "base/output.h"

namespace {

constexpr int MoveTextLength = 4;

void snapshot(const Board& board, PositionRecord& r) {
  for (int p = board.lightBegin; p < board.rangeEnd; ++p) {
    r.squares[p] = board.PieceAr[p];
    r.kinds[p] = board.piece[board.PieceAr[p]];
  }
  static_cast<PositionScalars&>(r) = board;
}

// Drops the list slots of captured pieces, keeping the order of the others.
// Each colour's first slot stays, even empty, so that it still names the King.
void closeUpLists(Board& board) {
  int out = 0;
  int newDarkBegin = 0;
  for (int colour = Light; colour <= Dark; ++colour) {
    const int begin = colour == Light ? board.lightBegin : board.darkBegin;
    const int end = colour == Light ? board.darkBegin : board.rangeEnd;
    if (colour == Dark) newDarkBegin = out;
    for (int p = begin; p < end; ++p) {
      const int s = board.PieceAr[p];
      if (s == OffBoard && p != begin) continue;
      board.PieceAr[out] = s;
      if (s != OffBoard) board.PieceArIndex[s] = out;
      ++out;
    }
  }
  for (int p = out; p < 32; ++p) board.PieceAr[p] = OffBoard;
  board.lightBegin = 0;
  board.darkBegin = newDarkBegin;
  board.rangeEnd = out;
  rebuildBoardSummaries(board);
}

bool repeatsEarlierPosition(const Board& board) {
  for (int i = board.gameRecordCount - 1; i >= 0; --i) {
    const PositionRecord& entry = board.GameRecord[i];
    if (samePosition(board, entry)) return true;
    if (entry.moveBits & IrreversibleBits) return false;
  }
  return false;
}

void restoreRange(Board& board, const PositionRecord& r, int begin, int end, int colour) {
  for (int p = begin; p < end; ++p) {
    const int s = r.squares[p];
    board.PieceAr[p] = s;
    if (s < 0 || s >= OffBoard) continue;  // an empty slot names no square
    board.piece[s] = r.kinds[p];
    board.color[s] = colour;
    board.PieceArIndex[s] = p;
  }
}

}  // namespace

void recordPosition(Board& board, Move move, bool appendText) {
  if (gameRecordFull(board)) {
    DebugLog("Board", "Error - game record full, move not recorded", "\n");
    return;
  }
  // Each recorded ply adds at most one entry, so the list never outgrows the record.
  if (repeatsEarlierPosition(board)) snapshot(board, board.RepeatList[board.repeatListCount++]);
  PositionRecord& entry = board.GameRecord[board.gameRecordCount];
  entry.moveBits = move.bits;
  if (move.bits & IrreversibleBits) board.repeatListCount = 0;
  if (move.bits & Capture) closeUpLists(board);
  snapshot(board, entry);
  ++board.gameRecordCount;
  if (appendText) board.gameMoveText += moveToText(move);
}

bool gameRecordFull(const Board& board) { return board.gameRecordCount >= GameRecordSize; }

void recordGameMove(Board& board, Move move) { recordPosition(board, move, true); }

bool samePosition(const Board& board, const PositionRecord& r) {
  if (board.sideToMove != r.sideToMove || board.darkBegin != r.darkBegin || board.rangeEnd != r.rangeEnd)
    return false;
  for (int p = board.lightBegin; p < board.rangeEnd; ++p) {
    const int s = board.PieceAr[p];
    if (s != r.squares[p] || board.piece[s] != r.kinds[p]) return false;
  }
  return true;
}

bool inRepeatList(const Board& board) {
  for (int i = board.repeatListCount - 1; i >= 0; --i)
    if (samePosition(board, board.RepeatList[i])) return true;
  return false;
}

void loadRecordedPosition(Board& board, const PositionRecord& r) {
  for (int sq = 0; sq <= OffBoard; ++sq) {
    board.color[sq] = Empty;
    board.piece[sq] = Empty;
    board.PieceArIndex[sq] = -1;
  }
  for (int& entry : board.PieceAr) entry = OffBoard;
  restoreRange(board, r, r.lightBegin, r.darkBegin, Light);
  restoreRange(board, r, r.darkBegin, r.rangeEnd, Dark);
  static_cast<PositionScalars&>(board) = r;
  rebuildBoardSummaries(board);
}

void popGameMove(Board& board) {
  if (inRepeatList(board) && board.repeatListCount > 0) --board.repeatListCount;
  if (board.gameRecordCount < 2) {
    DebugLog("Board", "Error - trying to pop an empty archive", "\n");
  } else {
    --board.gameRecordCount;
    loadRecordedPosition(board, board.GameRecord[board.gameRecordCount - 1]);
  }
  std::string& text = board.gameMoveText;
  text.erase(text.size() < MoveTextLength ? 0 : text.size() - MoveTextLength);
}
