// Castling, the material ratio and trapped bishops.
#include "board/board.h"
#include "eval/eval.h"

namespace {

constexpr int MaxBucket = 39;
constexpr int BucketShift = 10;
constexpr int TrappedBishop = -1536;

constexpr int CastledBit[2] = {16, 32};
constexpr int RightsShift[2] = {0, 2};
constexpr int RightsMask = 3;
constexpr int CastledBonus[4] = {384, 384, 128, 0};  // by game stage
constexpr int CastleRightValue = 128;

// The material ratio by the two sides' material buckets: the side ahead gains
// more the less material is left on the board.
constexpr int TradeSize = 40;
constexpr int TradeStep = 64;

struct TradeTableData {
  int value[TradeSize][TradeSize];
};

constexpr TradeTableData makeTradeTable() {
  TradeTableData t{};
  for (int a = 0; a < TradeSize; ++a)
    for (int b = 0; b < TradeSize; ++b)
      t.value[a][b] = a == b ? 0 : b < a ? (TradeSize - a) * TradeStep : -(TradeSize - 1 - a) * TradeStep;
  return t;
}

constexpr TradeTableData TradeTable = makeTradeTable();

inline int bucketOf(int total) {
  int bucket = total >> BucketShift;
  if (bucket > MaxBucket) bucket = MaxBucket;
  if (bucket < 0) bucket = 0;
  return bucket;
}

struct TrapRule {
  int bishop;  // square of the bishop
  int side;    // its colour
  int pawn;    // enemy pawn that shuts it in
  int block;   // enemy pawn or bishop here traps it at once
  int escape;  // else trapped when the enemy attacks pawn and escape
};

constexpr TrapRule TrapRules[4] = {
    {8, Light, 17, 10, 1},     // a7: b6, c7, b8
    {15, Light, 22, 13, 6},    // h7: g6, f7, g8
    {48, Dark, 41, 50, 57},    // a2: b3, c2, b1
    {55, Dark, 46, 53, 62},    // h2: g3, f2, g1
};

int castleScore(const Board& board, int gameStage, int side) {
  int rights = board.castleRights;
  if (rights & CastledBit[side]) {
    return (gameStage >= Opening && gameStage <= LateEnding) ? CastledBonus[gameStage] : 0;
  }
  int own = (rights >> RightsShift[side]) & RightsMask;
  return ((own & 1) + (own >> 1)) * CastleRightValue;
}

}  // namespace

int Evaluator::castlingValue(const Board& board) const {
  return castleScore(board, gameStage, Light) - castleScore(board, gameStage, Dark);
}

int materialRatioValue(int whiteTotal, int blackTotal) {
  return TradeTable.value[bucketOf(whiteTotal)][bucketOf(blackTotal)];
}

int Evaluator::bishopTrapValue(const Board& board, int square, int side) const {
  for (const TrapRule& rule : TrapRules) {
    if (rule.bishop != square || rule.side != side) continue;
    const int enemy = side ^ 1;
    if (board.color[rule.pawn] != enemy || board.piece[rule.pawn] != Pawn) return 0;
    if (board.color[rule.block] == enemy &&
        (board.piece[rule.block] == Pawn || board.piece[rule.block] == Bishop)) {
      return TrappedBishop;
    }
    if (isAttacked(board, rule.pawn, enemy) && isAttacked(board, rule.escape, enemy)) return TrappedBishop;
    return 0;
  }
  return 0;
}
