// The constant direction tables, the initial position and the board copy.
#include "board/board.h"

#include <algorithm>

#include "board/bits.h"
#include "board/listkey.h"

const int Mailbox120[120] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, 0,  1,  2,  3,  4,  5,  6,  7,  -1,
    -1, 8,  9,  10, 11, 12, 13, 14, 15, -1,
    -1, 16, 17, 18, 19, 20, 21, 22, 23, -1,
    -1, 24, 25, 26, 27, 28, 29, 30, 31, -1,
    -1, 32, 33, 34, 35, 36, 37, 38, 39, -1,
    -1, 40, 41, 42, 43, 44, 45, 46, 47, -1,
    -1, 48, 49, 50, 51, 52, 53, 54, 55, -1,
    -1, 56, 57, 58, 59, 60, 61, 62, 63, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

const int SquareTo120[64] = {
    21, 22, 23, 24, 25, 26, 27, 28,
    31, 32, 33, 34, 35, 36, 37, 38,
    41, 42, 43, 44, 45, 46, 47, 48,
    51, 52, 53, 54, 55, 56, 57, 58,
    61, 62, 63, 64, 65, 66, 67, 68,
    71, 72, 73, 74, 75, 76, 77, 78,
    81, 82, 83, 84, 85, 86, 87, 88,
    91, 92, 93, 94, 95, 96, 97, 98,
};

const int StepOffsets[6][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {-21, -19, -12, -8, 8, 12, 19, 21},
    {-11, -9, 9, 11, 0, 0, 0, 0},
    {-10, -1, 1, 10, 0, 0, 0, 0},
    {-11, -10, -9, -1, 1, 9, 10, 11},
    {-11, -10, -9, -1, 1, 9, 10, 11},
};

const int StepCount[6] = {0, 8, 4, 4, 8, 8};
const bool SlidingKind[6] = {false, false, true, true, true, false};

const int CastleMask[64] = {
    55, 63, 63, 63, 51, 63, 63, 59,
    63, 63, 63, 63, 63, 63, 63, 63,
    63, 63, 63, 63, 63, 63, 63, 63,
    63, 63, 63, 63, 63, 63, 63, 63,
    63, 63, 63, 63, 63, 63, 63, 63,
    63, 63, 63, 63, 63, 63, 63, 63,
    63, 63, 63, 63, 63, 63, 63, 63,
    61, 63, 63, 63, 60, 63, 63, 62,
};

namespace {

constexpr int BackRankKinds[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
constexpr int DarkBackIndex[8] = {22, 18, 20, 17, 16, 21, 19, 23};
constexpr int LightBackIndex[8] = {6, 2, 4, 1, 0, 5, 3, 7};
constexpr int InitialPieceAr[32] = {60, 59, 57, 62, 58, 61, 56, 63, 48, 49, 50, 51, 52, 53, 54, 55,
                                    4,  3,  1,  6,  2,  5,  0,  7,  8,  9,  10, 11, 12, 13, 14, 15};

void setSquare(Board& board, int sq, int colour, int kind, int index) {
  board.color[sq] = colour;
  board.piece[sq] = kind;
  board.PieceArIndex[sq] = index;
}

}  // namespace

void rebuildBoardSummaries(Board& board) {
  board.occupied[Light] = 0;
  board.occupied[Dark] = 0;
  for (uint64_t& k : board.kindSquares) k = 0;
  for (int sq = 0; sq < 64; ++sq) {
    const int c = board.color[sq];
    if (c == Light || c == Dark) board.occupied[c] |= squareBit(sq);
    const int kind = board.piece[sq];
    if (kind >= Pawn && kind <= King) board.kindSquares[kind] |= squareBit(sq);
  }
  board.listKey = 0;
  board.listMaterial[Light] = 0;
  board.listMaterial[Dark] = 0;
  for (int p = 0; p < 32; ++p) {
    const int sq = board.PieceAr[p];
    if (sq < 0 || sq > OffBoard) continue;
    const int kind = board.piece[sq];
    if (kind < Pawn || kind > Empty) continue;
    board.listKey ^= listKeyOf(p, sq, kind);
    if (p >= board.lightBegin && p < board.darkBegin) board.listMaterial[Light] += ListMaterialOf[kind];
    else if (p >= board.darkBegin && p < board.rangeEnd) board.listMaterial[Dark] += ListMaterialOf[kind];
  }
  for (int colour = Light; colour <= Dark; ++colour) {
    const int begin = colour == Light ? board.lightBegin : board.darkBegin;
    const int end = colour == Light ? board.darkBegin : board.rangeEnd;
    bool listed = begin >= 0 && begin <= end && end <= 32;
    int count = 0;
    for (int p = begin; listed && p < end; ++p) {
      const int sq = board.PieceAr[p];
      if (sq == OffBoard) continue;
      if (sq < 0 || sq > OffBoard || board.color[sq] != colour || board.PieceArIndex[sq] != p) listed = false;
      ++count;
    }
    board.allListed[colour] = listed && count == popCount(board.occupied[colour]) ? 1 : 0;
  }
}

int castlingRightsInPlace(const Board& board) {
  struct Home {
    int bit, colour, king, rook;
  };
  static constexpr Home Homes[4] = {{1, Light, 60, 63}, {2, Light, 60, 56}, {4, Dark, 4, 7}, {8, Dark, 4, 0}};
  int rights = 0;
  for (const Home& h : Homes)
    if (board.piece[h.king] == King && board.color[h.king] == h.colour && board.piece[h.rook] == Rook &&
        board.color[h.rook] == h.colour)
      rights |= h.bit;
  return rights;
}

void resetBoard(Board& board) {
  for (int sq = 0; sq <= OffBoard; ++sq) setSquare(board, sq, Empty, Empty, -1);
  for (int f = 0; f < 8; ++f) {
    setSquare(board, f, Dark, BackRankKinds[f], DarkBackIndex[f]);
    setSquare(board, 8 + f, Dark, Pawn, 24 + f);
    setSquare(board, 48 + f, Light, Pawn, 8 + f);
    setSquare(board, 56 + f, Light, BackRankKinds[f], LightBackIndex[f]);
  }
  for (int p = 0; p < 32; ++p) board.PieceAr[p] = InitialPieceAr[p];

  board.lightBegin = 0;
  board.darkBegin = 16;
  board.rangeEnd = 32;
  board.sideToMove = Light;
  board.castleRights = 15;
  board.enPassantSquare = -1;
  board.fiftyCounter = 0;
  board.roundTripsExact = true;
  rebuildBoardSummaries(board);
  startGameRecord(board);
}

void copyBoard(Board& to, const Board& from) {
  static_cast<Position&>(to) = from;
  const int records = std::clamp(from.gameRecordCount, 0, GameRecordSize);
  const int repeats = std::clamp(from.repeatListCount, 0, RepeatListSize);
  std::copy(from.GameRecord, from.GameRecord + records, to.GameRecord);
  std::copy(from.RepeatList, from.RepeatList + repeats, to.RepeatList);
  to.gameRecordCount = from.gameRecordCount;
  to.repeatListCount = from.repeatListCount;
  to.gameMoveText = from.gameMoveText;
  to.roundTripsExact = from.roundTripsExact;
}
