// Game record, repetition list and the close-up of the piece lists.
#include "board/board.h"

#include "base/output.h"

namespace {

// Keeps the history of the game on the shared board. Each recorded move stores a snapshot of the
// position it led to, and positions that occurred before also go on the repetition list. Taking a
// move back drops the newest snapshot and rebuilds the board from the one below it.
constexpr int MoveTextLength = 4;

// The en passant square when a pawn of the side to move can capture onto it
// (the generator's en passant move), else -1: only then does it tell two
// positions apart. A double step beside no enemy pawn leaves none.
int enPassantTarget(const Board& board) {
  if (board.enPassantSquare < 0) return -1;
  ScoredMove captures[MaxMovesPerPosition + 1];
  int count = 0;
  generateCaptures(board, captures, count);
  for (int i = 0; i < count; ++i)
    if (captures[i].move.bits & EnPassant) return board.enPassantSquare;
  return -1;
}

void snapshot(const Board& board, PositionRecord& r) {
  for (int p = board.lightBegin; p < board.rangeEnd; ++p) {
    r.squares[p] = board.PieceAr[p];
    r.kinds[p] = board.piece[board.PieceAr[p]];
  }
  static_cast<PositionScalars&>(r) = board;
  r.occupied[Light] = board.occupied[Light];
  r.occupied[Dark] = board.occupied[Dark];
  for (int k = Pawn; k <= King; ++k) r.kindSquares[k] = board.kindSquares[k];
  r.enPassantTarget = enPassantTarget(board);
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

// Records the position now on the board as a new game-record entry reached by
// the move; appendText adds the move's text to the game's move text.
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

}  // namespace

bool gameRecordFull(const Board& board) { return board.gameRecordCount >= GameRecordSize; }

void startGameRecord(Board& board) {
  board.gameRecordCount = 0;
  board.repeatListCount = 0;
  board.gameMoveText.clear();
  recordPosition(board, Move{0, 0, NoPromotion, 0}, false);
}

void recordGameMove(Board& board, Move move) { recordPosition(board, move, true); }

// The same side to move, the same pieces on the same squares (in whatever list
// order), the same castling rights and the same en passant capture, if any. A
// right whose King or Rook has left its home square (edited boards keep such
// bits) can never be used, so it makes no difference; with the same pieces the
// same rights are in place in both.
bool samePosition(const Board& board, const PositionRecord& r) {
  if (board.sideToMove != r.sideToMove || board.occupied[Light] != r.occupied[Light] ||
      board.occupied[Dark] != r.occupied[Dark])
    return false;
  for (int k = Pawn; k <= King; ++k)
    if (board.kindSquares[k] != r.kindSquares[k]) return false;
  return ((board.castleRights ^ r.castleRights) & castlingRightsInPlace(board)) == 0 &&
         enPassantTarget(board) == r.enPassantTarget;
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
