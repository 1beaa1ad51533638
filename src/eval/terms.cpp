// Piece and pawn terms: material, square tables, pawn structure, outposts,
// rook files and pairs, two bishops, solo queen and development. The pass
// walks each side's piece list once, building the attack maps on the way
// in the Complete stage.
#include "eval/terms.h"

#include "board/board.h"
#include "eval/attacks.h"
#include "eval/eval.h"

PawnFileTables pawnFiles;

namespace {

constexpr int PawnValue = 1250;
constexpr int KnightValue = 4272;
constexpr int BishopValue = 4472;
constexpr int RookValue = 6120;
constexpr int QueenValue = 15000;

// Seen from white, rank 8 first; black reads square ^ 56 (row mirrored).
constexpr int KnightTable[64] = {
    -100, -100, -100, -100, -100, -100, -100, -100,  //
    -100, 0,    0,    0,    0,    0,    0,    -100,  //
    -100, 0,    50,   50,   50,   50,   0,    -100,  //
    -100, 0,    50,   100,  100,  50,   0,    -100,  //
    -100, 0,    50,   100,  100,  50,   0,    -100,  //
    -100, 0,    50,   50,   50,   50,   0,    -100,  //
    -100, 0,    0,    0,    0,    0,    0,    -100,  //
    -100, -300, -100, -100, -100, -100, -300, -100,  //
};

constexpr int BishopTable[64] = {
    -100, -100, -100, -100, -100, -100, -100, -100,  //
    -100, 0,    0,    0,    0,    0,    0,    -100,  //
    -100, 0,    50,   50,   50,   50,   0,    -100,  //
    -100, 0,    50,   100,  100,  50,   0,    -100,  //
    -100, 0,    50,   100,  100,  50,   0,    -100,  //
    -100, 0,    50,   50,   50,   50,   0,    -100,  //
    -100, 0,    0,    0,    0,    0,    0,    -100,  //
    -100, -100, -200, -100, -100, -200, -100, -100,  //
};

constexpr int PawnTable[64] = {
    0,  0,  0,  0,   0,   0,  0,  0,   //
    40, 60, 80, 120, 120, 80, 60, 40,  //
    0,  24, 20, 32,  32,  20, 20, 0,   //
    0,  20, 24, 64,  48,  24, 20, 0,   //
    20, 20, 28, 64,  48,  28, 20, 20,  //
    20, 20, 28, 64,  48,  28, 20, 20,  //
    5,  5,  5,  -60, -60, 5,  5,  5,   //
    0,  0,  0,  0,   0,   0,  0,  0,   //
};

constexpr int LatePawnTable[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,     //
    2048, 2500, 2500, 2800, 2800, 2500, 2500, 2048,  //
    1024, 1536, 1536, 1800, 1800, 1536, 1536, 1024,  //
    256,  512,  512,  768,  768,  512,  512,  256,   //
    20,   40,   60,   80,   80,   60,   40,   20,    //
    -100, -100, -100, -100, -100, -100, -100, -100,  //
    -512, -512, -512, -512, -512, -512, -512, -512,  //
    0,    0,    0,    0,    0,    0,    0,    0,     //
};

constexpr int DoubledPawn = -80;
constexpr int IsolatedPawn = -152;
constexpr int BackwardPawn = -64;
// Passed-pawn bonus by rank counted from the pawn's own side (1..8).
constexpr int PassedBonus[9] = {0, 0, 80, 160, 480, 640, 1200, 1440, 0};

constexpr int KnightOutpostNear = 128;  // ranks 5 and 6 from own side
constexpr int KnightOutpostFar = 64;
constexpr int BishopOutpostNear = 64;
constexpr int BishopOutpostFar = 32;

constexpr int RookLineBonus = 64;
constexpr int RookOwnPawnFile = 0;
constexpr int RookHalfOpenFile = 80;
constexpr int RookOpenFile = 160;
constexpr int RookSeventh = 152;

constexpr int DevelopedPiece = 128;
constexpr int TwoBishopsBonus[4] = {32, 32, 128, 256};  // by game stage
constexpr int SoloQueenBonus = 1536;

constexpr int BishopMobilityStep = 15;
constexpr int RookMobilityStep = 20;
constexpr int QueenMobilityMiddle = 10;
constexpr int QueenMobilityEnding = 40;

// Row seen from the side: 0 is its own back rank, 7 the far one. A file
// without own pawns reads 8, a file without enemy pawns -1.
inline int relRow(int row, int side) { return side == Light ? 7 - row : row; }
inline int tableSquare(int square, int side) { return side == Light ? square : square ^ 56; }

// List positions bounded to the piece list.
constexpr int ListSize = 32;
inline int listBound(int p) { return p < 0 ? 0 : p > ListSize ? ListSize : p; }

void rebuildPawnFiles() {
  for (int i = 0; i < 10; ++i) {
    pawnFiles.count[Light][i] = 0;
    pawnFiles.count[Dark][i] = 0;
    pawnFiles.backRow[Light][i] = -1;
    pawnFiles.backRow[Dark][i] = 8;
  }
  for (int p = listBound(board.lightBegin); p < listBound(board.rangeEnd); ++p) {
    int sq = board.PieceAr[p];
    if (board.piece[sq] != Pawn) continue;
    int side = board.color[sq];
    int index = fileOf(sq) + 1;
    int row = rowOf(sq);
    ++pawnFiles.count[side][index];
    int& back = pawnFiles.backRow[side][index];
    if (side == Light ? row > back : row < back) back = row;
  }
}

int pawnStructureValue(int sq, int side) {
  const int enemy = side ^ 1;
  const int f = fileOf(sq) + 1;  // table index
  const int rel = relRow(rowOf(sq), side);
  const int* ownCount = pawnFiles.count[side];
  const int* ownRow = pawnFiles.backRow[side];
  const int* enemyRow = pawnFiles.backRow[enemy];
  int value = (gameStage == LateEnding ? LatePawnTable : PawnTable)[tableSquare(sq, side)];
  if (relRow(ownRow[f], side) < rel) value += DoubledPawn;
  if (ownCount[f - 1] == 0 && ownCount[f + 1] == 0) {
    value += IsolatedPawn;
  } else if (relRow(ownRow[f - 1], side) > rel && relRow(ownRow[f + 1], side) > rel) {
    value += BackwardPawn;
  }
  if (rel >= relRow(enemyRow[f - 1], side) && rel >= relRow(enemyRow[f], side) &&
      rel >= relRow(enemyRow[f + 1], side)) {
    value += PassedBonus[rel + 1];
  }
  return value;
}

// Knight or bishop on ranks 3..8 from its side, guarded by an own pawn
// diagonally behind it, and out of reach of enemy pawns on the files beside.
int outpostValue(int sq, int side, int near, int far) {
  const int rel = relRow(rowOf(sq), side);
  if (rel < 2) return 0;
  const int file = fileOf(sq);
  const int behind = sq + (side == Light ? 8 : -8);
  bool guarded = false;
  if (file > 0 && board.piece[behind - 1] == Pawn && board.color[behind - 1] == side) guarded = true;
  if (file < 7 && board.piece[behind + 1] == Pawn && board.color[behind + 1] == side) guarded = true;
  if (!guarded) return 0;
  const int* enemyRow = pawnFiles.backRow[side ^ 1];
  if (rel < relRow(enemyRow[file], side) || rel < relRow(enemyRow[file + 2], side)) return 0;
  return (rel == 4 || rel == 5) ? near : far;
}

int rookFileValue(int sq, int side) {
  const int f = fileOf(sq) + 1;
  int value;
  if (pawnFiles.count[side][f] > 0) value = RookOwnPawnFile;
  else if (pawnFiles.count[side ^ 1][f] > 0) value = RookHalfOpenFile;
  else value = RookOpenFile;
  if (relRow(rowOf(sq), side) == 6) value += RookSeventh;
  return value;
}

// The side's rooks and queens in list order, gathered by the pass.
struct LinePieces {
  int squares[ListSize];  // rooks and queens
  int count = 0;
  int rooks[ListSize];
  int rookCount = 0;
};

// Each rook after the side's first scores the other rooks and queens of the
// side on its row or file.
int rookPairValue(const LinePieces& lines) {
  int value = 0;
  for (int r = 1; r < lines.rookCount; ++r) {
    const int sq = lines.rooks[r];
    for (int i = 0; i < lines.count; ++i) {
      const int other = lines.squares[i];
      if (other == sq) continue;
      if (rowOf(other) == rowOf(sq)) value += RookLineBonus;
      if (fileOf(other) == fileOf(sq)) value += RookLineBonus;
    }
  }
  return value;
}

void resetTerms(EvalTerms& t, int side, bool structure, bool full) {
  t.pieceMaterial[side] = 0;
  t.pawnMaterial[side] = 0;
  t.knightSquares[side] = 0;
  t.bishopSquares[side] = 0;
  t.rookPair[side] = 0;
  t.twoBishops[side] = 0;
  if (structure) {
    t.pawnStructure[side] = 0;
    t.rookFiles[side] = 0;
    t.kingPosition[side] = 0;
    t.bishopTrap[side] = 0;
    t.knightOutposts[side] = 0;
    t.bishopOutposts[side] = 0;
    t.development[side] = 0;
  }
  if (full) {
    t.knightMobility[side] = 0;
    t.bishopMobility[side] = 0;
    t.rookMobility[side] = 0;
    t.queenMobility[side] = 0;
    t.kingAttack[side] = 0;
  }
}

}  // namespace

void runTermPass(int stage) {
  EvalTerms& t = evalTerms;
  const bool full = stage == Complete;
  const bool structure = stage == Complete || stage == Medium;
  const bool developing = structure && gameStage == Opening;
  const int queenStep = (gameStage == EarlyEnding || gameStage == LateEnding) ? QueenMobilityEnding
                                                                                : QueenMobilityMiddle;
  resetTerms(t, Light, structure, full);
  resetTerms(t, Dark, structure, full);

  if (full) {
    ++evalCounters.Complete;
    clearAttackMaps();
  } else if (structure) {
    ++evalCounters.Medium;
  } else {
    ++evalCounters.Fast;
  }
  if (structure) rebuildPawnFiles();

  const int begins[3] = {listBound(board.lightBegin), listBound(board.darkBegin), listBound(board.rangeEnd)};
  int kingSquare[2];
  int bishops[2] = {0, 0};
  int queens[2] = {0, 0};

  for (int side = Light; side <= Dark; ++side) {
    const int begin = begins[side];
    const int end = begins[side + 1];
    const int backRow = side == Light ? 7 : 0;
    kingSquare[side] = kingSquareOf(side);
    LinePieces lines;
    for (int p = begin; p < end; ++p) {
      const int sq = board.PieceAr[p];
      const int kind = board.piece[sq];  // an OffBoard entry reads Empty
      if (kind == Pawn) {
        t.pawnMaterial[side] += PawnValue;
        if (structure) t.pawnStructure[side] += pawnStructureValue(sq, side);
        if (full) addPawnAttacks(sq, side);
        continue;
      }
      switch (kind) {
        case Knight:
          t.pieceMaterial[side] += KnightValue;
          t.knightSquares[side] += KnightTable[tableSquare(sq, side)];
          if (structure) {
            t.knightOutposts[side] += outpostValue(sq, side, KnightOutpostNear, KnightOutpostFar);
            if (developing && rowOf(sq) != backRow) t.development[side] += DevelopedPiece;
          }
          if (full) t.knightMobility[side] += addKnightAttacks(sq, side);
          break;
        case Bishop:
          t.pieceMaterial[side] += BishopValue;
          t.bishopSquares[side] += BishopTable[tableSquare(sq, side)];
          ++bishops[side];
          if (structure) {
            t.bishopTrap[side] += bishopTrapValue(sq, side);
            t.bishopOutposts[side] += outpostValue(sq, side, BishopOutpostNear, BishopOutpostFar);
            if (developing && rowOf(sq) != backRow) t.development[side] += DevelopedPiece;
          }
          if (full) t.bishopMobility[side] += addSliderAttacks(sq, Bishop, side, BishopMobilityStep);
          break;
        case Rook:
          t.pieceMaterial[side] += RookValue;
          lines.rooks[lines.rookCount++] = sq;
          lines.squares[lines.count++] = sq;
          if (structure) t.rookFiles[side] += rookFileValue(sq, side);
          if (full) t.rookMobility[side] += addSliderAttacks(sq, Rook, side, RookMobilityStep);
          break;
        case Queen:
          t.pieceMaterial[side] += QueenValue;
          ++queens[side];
          lines.squares[lines.count++] = sq;
          if (full) t.queenMobility[side] += addSliderAttacks(sq, Queen, side, queenStep);
          break;
        case King:
          if (full) addKingAttacks(sq, side);
          break;
        default:
          break;
      }
    }
    t.rookPair[side] = rookPairValue(lines);
  }

  for (int side = Light; side <= Dark; ++side) {
    if (full) t.kingAttack[side] = kingAttackValue(kingSquare[side], side);
    if (structure) t.kingPosition[side] = kingPositionValue(kingSquare[side], side);
    t.twoBishops[side] = bishops[side] > 1 ? TwoBishopsBonus[gameStage & 3] : 0;
  }
  t.soloQueen = queens[Light] > 0 && queens[Dark] == 0   ? SoloQueenBonus
                : queens[Dark] > 0 && queens[Light] == 0 ? -SoloQueenBonus
                                                         : 0;
}
