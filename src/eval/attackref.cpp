// The square-by-square build of the attack maps: rays walked on the mailbox,
// a counter raised per square reached. Kept as the reference of the
// bit-sliced build, which must give the same counts and values.
#include <cstring>

#include "board/board.h"
#include "eval/attacks.h"
#include "eval/eval.h"

namespace {

using namespace attackterms;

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

int kingDistance(int a, int b) {
  int rows = rowOf(a) - rowOf(b);
  int files = fileOf(a) - fileOf(b);
  rows = rows < 0 ? -rows : rows;
  files = files < 0 ? -files : files;
  return rows > files ? rows : files;
}

// Hot-spot multiplier: 4 next to the king, 2 at distance two, else 1 (also
// on the king's square). A missing king (OffBoard) counts as standing on row
// 8, file a, just off the board below a1.
int nearKingFactor(int king, int square) {
  const int d = kingDistance(king, square);
  return d == 1 ? 4 : d == 2 ? 2 : 1;
}

void countPawnAttacks(AttackMaps& attackMaps, int square, int side) {
  int* map = attackMaps.count[side];
  int ahead = side == Light ? -8 : 8;
  int file = fileOf(square);
  int left = square + ahead - 1;
  int right = square + ahead + 1;
  if (file > 0 && onBoard(left)) ++map[left];
  if (file < 7 && onBoard(right)) ++map[right];
}

void countKingAttacks(AttackMaps& attackMaps, int square, int side) {
  int* map = attackMaps.count[side];
  for (int i = 0; i < StepCount[King]; ++i) {
    int to = stepFrom(square, StepOffsets[King][i]);
    if (to >= 0) ++map[to];
  }
}

int countKnightAttacks(const Board& board, AttackMaps& attackMaps, int square, int side) {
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

int countSliderAttacks(const Board& board, AttackMaps& attackMaps, int square, int kind, int side, int step) {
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

}  // namespace

ReferenceMobility Evaluator::buildReferenceAttackMaps(const Board& board, int queenStep) {
  std::memset(&attackMaps, 0, sizeof attackMaps);
  ReferenceMobility m{};
  const int bound[3] = {board.lightBegin, board.darkBegin, board.rangeEnd};
  for (int side = Light; side <= Dark; ++side) {
    const int begin = bound[side] < 0 ? 0 : bound[side] > 32 ? 32 : bound[side];
    const int end = bound[side + 1] < 0 ? 0 : bound[side + 1] > 32 ? 32 : bound[side + 1];
    for (int p = begin; p < end; ++p) {
      const int sq = board.PieceAr[p];
      switch (board.piece[sq]) {
        case Pawn: countPawnAttacks(attackMaps, sq, side); break;
        case Knight: m.knight[side] += countKnightAttacks(board, attackMaps, sq, side); break;
        case Bishop:
          m.bishop[side] += countSliderAttacks(board, attackMaps, sq, Bishop, side, BishopMobilityStep);
          break;
        case Rook: m.rook[side] += countSliderAttacks(board, attackMaps, sq, Rook, side, RookMobilityStep); break;
        case Queen: m.queen[side] += countSliderAttacks(board, attackMaps, sq, Queen, side, queenStep); break;
        case King: countKingAttacks(attackMaps, sq, side); break;
        default: break;
      }
    }
  }
  return m;
}

int Evaluator::kingAttackValue(const Board& board, int square, int side) const {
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

int Evaluator::hotSpotValue(const Board& board) const {
  const int lightKing = kingSquareOf(board, Light);
  const int darkKing = kingSquareOf(board, Dark);
  const int* white = attackMaps.count[Light];
  const int* black = attackMaps.count[Dark];
  int value = 0;
  for (int q = 0; q < 64; ++q) {
    const int d = white[q] - black[q];
    if (d > 0) {  // white controls q
      if (board.color[q] == Dark) value += HotSpotPieceValue[board.piece[q]];
      value += HotSpotUnit * (d < HotSpotMaxCount ? d : HotSpotMaxCount) * nearKingFactor(darkKing, q);
    } else if (d < 0) {
      if (board.color[q] == Light) value -= HotSpotPieceValue[board.piece[q]];
      value -= HotSpotUnit * (-d < HotSpotMaxCount ? -d : HotSpotMaxCount) * nearKingFactor(lightKing, q);
    }
  }
  return value;
}
