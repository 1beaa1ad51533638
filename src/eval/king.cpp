// King position: square table, pawn shelter, pawn storm and open centre files.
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


// Squares moved from the start row, from the pawn owner's side.
inline int advanceOf(int row, int side) { return side == Light ? 6 - row : row - 1; }
// Rows a storming pawn stands from its own back rank.
inline int stormProgress(int enemyRow, int kingSide) { return kingSide == Light ? enemyRow : 7 - enemyRow; }

// One file of the shelter in front of a king on the a-c or f-h files.
int shelterFile(const PawnFileTables& pawnFiles, int file, bool far, int side) {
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

inline bool fileWithoutPawns(const PawnFileTables& pawnFiles, int file) {
  return pawnFiles.count[Light][file + 1] == 0 && pawnFiles.count[Dark][file + 1] == 0;
}

}  // namespace

int Evaluator::kingPositionValue(int square, int side) const {
  if (square < 0 || square >= OffBoard) return 0;
  const int* table = gameStage == LateEnding ? LateKingTable : KingTable;
  int value = table[side == Light ? square : square ^ 56];
  int file = fileOf(square);
  if (file <= 2) {
    value += shelterFile(pawnFiles, 0, false, side) + shelterFile(pawnFiles, 1, false, side) +
             shelterFile(pawnFiles, 2, true, side);
  } else if (file >= 5) {
    value += shelterFile(pawnFiles, 7, false, side) + shelterFile(pawnFiles, 6, false, side) +
             shelterFile(pawnFiles, 5, true, side);
  } else {
    // d-file king looks at c and d, e-file king at d and e.
    int first = file - 1;
    if (fileWithoutPawns(pawnFiles, first)) value -= OpenCentreFilePenalty;
    if (fileWithoutPawns(pawnFiles, first + 1)) value -= OpenCentreFilePenalty;
  }
  int scale = evalTerms.pieceMaterial[side ^ 1] / KingScaleUnit;
  if (scale < 1) scale = 1;
  return value * scale;
}
