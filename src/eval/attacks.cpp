// Attack maps, mobility, king attack and hot spots.
#include "eval/attacks.h"

#include <cstring>

#include "board/board.h"
#include "eval/eval.h"

AttackMaps attackMaps;

namespace {

constexpr int KnightMobilityStep = 10;
constexpr int KingAttackUnit = 128;
constexpr int AllCoveredPenalty = 512;
constexpr int OneOpenPenalty = 128;
constexpr int HotSpotUnit = 32;
constexpr int HotSpotMaxCount = 4;
// Bonus for controlling a square that holds an enemy piece, by kind.
constexpr int HotSpotPieceValue[7] = {16, 32, 32, 64, 512, 0, 0};

inline bool onBoard(int square) { return square >= 0 && square < OffBoard; }

inline bool isDiagonal(int offset) { return offset == -11 || offset == -9 || offset == 9 || offset == 11; }

// Does a line of `kind` carry on through an own piece of `blocker`?
inline bool passesThrough(int kind, int blocker, bool diagonal) {
  if (blocker == Queen) return true;
  if (kind == Rook) return blocker == Rook;
  if (kind == Queen) return diagonal ? blocker == Bishop : blocker == Rook;
  return false;
}

// Hot-spot multiplier by the king distance of a square: 4 next to the king,
// 2 at distance two, else 1. Row 64 serves a missing king (OffBoard).
struct NearKingTable {
  unsigned char factor[OffBoard + 1][64];
};

constexpr NearKingTable makeNearKingTable() {
  NearKingTable table{};
  for (int king = 0; king <= OffBoard; ++king) {
    for (int q = 0; q < 64; ++q) {
      int rows = rowOf(king) - rowOf(q);
      int files = fileOf(king) - fileOf(q);
      rows = rows < 0 ? -rows : rows;
      files = files < 0 ? -files : files;
      int d = rows > files ? rows : files;
      table.factor[king][q] = static_cast<unsigned char>(d == 1 ? 4 : d == 2 ? 2 : 1);
    }
  }
  return table;
}

constexpr NearKingTable NearKing = makeNearKingTable();

}  // namespace

int kingSquareOf(int side) {
  const int begin = side == Light ? board.lightBegin : board.darkBegin;
  const int end = side == Light ? board.darkBegin : board.rangeEnd;
  if (begin < 0 || begin >= end || begin >= 32) return OffBoard;
  const int sq = board.PieceAr[begin];
  return sq >= 0 && sq < OffBoard ? sq : OffBoard;
}

void clearAttackMaps() { std::memset(&attackMaps, 0, sizeof attackMaps); }

void addPawnAttacks(int square, int side) {
  int* map = attackMaps.count[side];
  int ahead = side == Light ? -8 : 8;
  int file = fileOf(square);
  int left = square + ahead - 1;
  int right = square + ahead + 1;
  if (file > 0 && onBoard(left)) ++map[left];
  if (file < 7 && onBoard(right)) ++map[right];
}

void addKingAttacks(int square, int side) {
  int* map = attackMaps.count[side];
  for (int i = 0; i < StepCount[King]; ++i) {
    int to = stepFrom(square, StepOffsets[King][i]);
    if (to >= 0) ++map[to];
  }
}

int addKnightAttacks(int square, int side) {
  int* map = attackMaps.count[side];
  int mobility = 0;
  for (int i = 0; i < StepCount[Knight]; ++i) {
    int to = stepFrom(square, StepOffsets[Knight][i]);
    if (to < 0) continue;
    ++map[to];
    if (board.color[to] != side) mobility += KnightMobilityStep;
  }
  return mobility;
}

int addSliderAttacks(int square, int kind, int side, int step) {
  int* map = attackMaps.count[side];
  int mobility = 0;
  for (int i = 0; i < StepCount[kind]; ++i) {
    int offset = StepOffsets[kind][i];
    bool diagonal = isDiagonal(offset);
    for (int to = stepFrom(square, offset); to >= 0; to = stepFrom(to, offset)) {
      ++map[to];
      int colour = board.color[to];
      if (colour == side && !passesThrough(kind, board.piece[to], diagonal)) break;
      mobility += step;
      if (colour != side && colour != Empty) break;
    }
  }
  return mobility;
}

int kingAttackValue(int square, int side) {
  if (!onBoard(square)) return 0;
  const int* own = attackMaps.count[side];
  const int* enemy = attackMaps.count[side ^ 1];
  int value = 0;
  int neighbours = 0;
  int covered = 0;
  for (int i = 0; i < StepCount[King]; ++i) {
    int to = stepFrom(square, StepOffsets[King][i]);
    if (to < 0) continue;
    ++neighbours;
    int balance = (own[to] - enemy[to]) * KingAttackUnit;
    if (balance < 0) value += balance;
    if (enemy[to] != 0 || board.piece[to] != Empty) ++covered;
  }
  if (value < 0) {
    if (covered == neighbours) value -= AllCoveredPenalty;
    else if (covered == neighbours - 1) value -= OneOpenPenalty;
  }
  return value;
}

int hotSpotValue() {
  const unsigned char* nearLightKing = NearKing.factor[kingSquareOf(Light)];
  const unsigned char* nearDarkKing = NearKing.factor[kingSquareOf(Dark)];
  const int* white = attackMaps.count[Light];
  const int* black = attackMaps.count[Dark];
  int value = 0;
  for (int q = 0; q < 64; ++q) {
    const int d = white[q] - black[q];
    if (d > 0) {  // white controls q
      if (board.color[q] == Dark) value += HotSpotPieceValue[board.piece[q]];
      value += HotSpotUnit * (d < HotSpotMaxCount ? d : HotSpotMaxCount) * nearDarkKing[q];
    } else if (d < 0) {
      if (board.color[q] == Light) value -= HotSpotPieceValue[board.piece[q]];
      value -= HotSpotUnit * (-d < HotSpotMaxCount ? -d : HotSpotMaxCount) * nearLightKing[q];
    }
  }
  return value;
}
