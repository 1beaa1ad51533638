// King position (table, shelter, storm, open centre files), castling,
// material ratio and bishop traps.
#include "board/board.h"
#include "eval/eval.h"

namespace {

// Seen from white, rank 8 first; a black king reads its square with the row mirrored.
constexpr int KingTable[64] = {
    -80, -80, -80, -80, -80, -80, -80, -80,  //
    -80, -80, -80, -80, -80, -80, -80, -80,  //
    -80, -80, -80, -80, -80, -80, -80, -80,  //
    -80, -80, -80, -80, -80, -80, -80, -80,  //
    -80, -80, -80, -80, -80, -80, -80, -80,  //
    -80, -80, -80, -80, -80, -80, -80, -80,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    0,   40,  80,  -40, 0,   -40, 80,  40,   //
};

constexpr int LateKingTable[64] = {
    0,   100, 150, 200, 200, 150, 100, 0,    //
    100, 200, 300, 400, 400, 300, 200, 100,  //
    150, 300, 400, 500, 500, 400, 300, 150,  //
    200, 400, 500, 600, 600, 500, 400, 200,  //
    200, 400, 500, 600, 600, 500, 400, 200,  //
    150, 300, 400, 500, 500, 400, 300, 150,  //
    100, 200, 300, 400, 400, 300, 200, 100,  //
    0,   100, 150, 200, 200, 150, 100, 0,    //
};

constexpr int FileF = 5;
constexpr int OpenCentreFilePenalty = 16;
constexpr int KingScaleUnit = 8192;
constexpr int MaxBucket = 39;
constexpr int BucketShift = 10;
constexpr int TrappedBishop = -1536;

constexpr int CastledBit[2] = {16, 32};
constexpr int RightsShift[2] = {0, 2};
constexpr int RightsMask = 3;
constexpr int CastledBonus[4] = {384, 384, 128, 0};  // by game stage
constexpr int CastleRightValue = 128;

// Squares moved from the start row, from the pawn owner's side.
inline int advanceOf(int row, int side) { return side == Light ? 6 - row : row - 1; }
// Rows a storming pawn stands from its own back rank.
inline int stormProgress(int enemyRow, int kingSide) { return kingSide == Light ? enemyRow : 7 - enemyRow; }

// One file of the shelter in front of a king on the a-c or f-h files.
int shelterFile(int file, bool far, int side) {
  const int enemy = side ^ 1;
  const int index = file + 1;
  int value = 0;
  if (pawnFiles.count[side][index] > 0) {
    int advance = advanceOf(pawnFiles.backRow[side][index], side);
    if (advance == 0) {
      value = 0;
    } else if (advance == 1) {
      value = far ? -8 : -16;
    } else if (far) {
      value = (side == Dark && file == FileF) ? -34 : -24;
    } else {
      value = -32;
    }
  } else if (pawnFiles.count[enemy][index] > 0) {
    value = far ? -32 : -48;
  } else {
    value = far ? -48 : -64;
  }
  if (pawnFiles.count[enemy][index] > 0) {
    int progress = stormProgress(pawnFiles.backRow[enemy][index], side);
    if (progress == 3) value -= 8;
    else if (progress >= 4) value -= 16;
  }
  return value;
}

inline bool fileWithoutPawns(int file) {
  return pawnFiles.count[Light][file + 1] == 0 && pawnFiles.count[Dark][file + 1] == 0;
}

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

int castleScore(int side) {
  int rights = board.castleRights;
  if (rights & CastledBit[side]) {
    return (gameStage >= Opening && gameStage <= LateEnding) ? CastledBonus[gameStage] : 0;
  }
  int own = (rights >> RightsShift[side]) & RightsMask;
  return ((own & 1) + (own >> 1)) * CastleRightValue;
}

}  // namespace

int kingPositionValue(int square, int side) {
  if (square < 0 || square >= OffBoard) return 0;
  const int* table = gameStage == LateEnding ? LateKingTable : KingTable;
  int value = table[side == Light ? square : square ^ 56];
  int file = fileOf(square);
  if (file <= 2) {
    value += shelterFile(0, false, side) + shelterFile(1, false, side) + shelterFile(2, true, side);
  } else if (file >= 5) {
    value += shelterFile(7, false, side) + shelterFile(6, false, side) + shelterFile(5, true, side);
  } else {
    // d-file king looks at c and d, e-file king at d and e.
    int first = file - 1;
    if (fileWithoutPawns(first)) value -= OpenCentreFilePenalty;
    if (fileWithoutPawns(first + 1)) value -= OpenCentreFilePenalty;
  }
  int scale = evalTerms.pieceMaterial[side ^ 1] / KingScaleUnit;
  if (scale < 1) scale = 1;
  return value * scale;
}

int castlingValue() { return castleScore(Light) - castleScore(Dark); }

int materialRatioValue(int whiteTotal, int blackTotal) {
  return TradeTable.value[bucketOf(whiteTotal)][bucketOf(blackTotal)];
}

int bishopTrapValue(int square, int side) {
  for (const TrapRule& rule : TrapRules) {
    if (rule.bishop != square || rule.side != side) continue;
    const int enemy = side ^ 1;
    if (board.color[rule.pawn] != enemy || board.piece[rule.pawn] != Pawn) return 0;
    if (board.color[rule.block] == enemy &&
        (board.piece[rule.block] == Pawn || board.piece[rule.block] == Bishop)) {
      return TrappedBishop;
    }
    if (isAttacked(rule.pawn, enemy) && isAttacked(rule.escape, enemy)) return TrappedBishop;
    return 0;
  }
  return 0;
}
