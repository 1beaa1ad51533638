// Piece and pawn terms: material, square tables, pawn structure, outposts,
// rook files and pairs, two bishops, solo queen and development; in the
// Complete stage the pass hands every piece to the attack-map build.
#include "board/board.h"
#include "board/bits.h"
#include "eval/attacks.h"
#include "eval/eval.h"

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

constexpr int QueenMobilityMiddle = 10;
constexpr int QueenMobilityEnding = 40;

// Row seen from the side: 0 is its own back rank, 7 the far one. A file
// without own pawns reads 8, a file without enemy pawns -1.
inline int relRow(int row, int side) { return side == Light ? 7 - row : row; }
inline int tableSquare(int square, int side) { return side == Light ? square : square ^ 56; }

// List positions bounded to the piece list.
constexpr int ListSize = 32;
inline int listBound(int p) { return p < 0 ? 0 : p > ListSize ? ListSize : p; }

void clearPawnFiles(PawnFileTables& pawnFiles) {
  for (int i = 0; i < 10; ++i) {
    pawnFiles.count[Light][i] = 0;
    pawnFiles.count[Dark][i] = 0;
    pawnFiles.backRow[Light][i] = -1;
    pawnFiles.backRow[Dark][i] = 8;
  }
}

void rebuildPawnFiles(const Board& board, PawnFileTables& pawnFiles) {
  clearPawnFiles(pawnFiles);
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

constexpr uint64_t RowBits = 0xFFull;  // row 0 (rank 8)

// The same tables from the pawn squares of each colour.
void rebuildPawnFilesFromSquares(PawnFileTables& pawnFiles, const uint64_t (&pawns)[2]) {
  clearPawnFiles(pawnFiles);
  for (int file = 0; file < 8; ++file) {
    const uint64_t light = pawns[Light] & (FileASquares << file);
    const uint64_t dark = pawns[Dark] & (FileASquares << file);
    pawnFiles.count[Light][file + 1] = popCount(light);
    pawnFiles.count[Dark][file + 1] = popCount(dark);
    if (light != 0) pawnFiles.backRow[Light][file + 1] = rowOf(highestBit(light));
    if (dark != 0) pawnFiles.backRow[Dark][file + 1] = rowOf(lowestBit(dark));
  }
}

int pawnStructureValue(const PawnFileTables& pawnFiles, int gameStage, int sq, int side) {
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
int outpostValue(const Board& board, const PawnFileTables& pawnFiles, int sq, int side, int near, int far) {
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

int rookFileValue(const PawnFileTables& pawnFiles, int sq, int side) {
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

// The same from the squares of the side's rooks and of its rooks and queens:
// the first rook is the one in the lowest list slot.
int rookPairValue(const Board& board, uint64_t rooks, uint64_t lines) {
  if (popCount(rooks) < 2) return 0;
  int first = -1;
  for (int sq : squaresOf(rooks)) {
    if (first < 0 || board.PieceArIndex[sq] < board.PieceArIndex[first]) first = sq;
  }
  int aligned = 0;
  for (int sq : squaresOf(rooks & ~squareBit(first))) {
    const uint64_t others = lines & ~squareBit(sq);
    aligned += popCount(others & (RowBits << (8 * rowOf(sq)))) +
               popCount(others & (FileASquares << fileOf(sq)));
  }
  return aligned * RookLineBonus;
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

// What the stage asks of the pass, and what it reads and writes.
struct PassStage {
  const Board& board;
  Evaluator& evaluator;
  PawnEntry* pawnEntries;
  bool full;       // attack maps, mobility and king attack
  bool structure;  // pawn structure, outposts, rook files, king position, development
  bool developing;
  int queenStep;
};

// One piece's terms, in whichever order the pass meets the pieces: every term
// is a sum over the pieces (the rook pair, which is not, is scored apart).
inline void pawnTerms(EvalTerms& t, const PassStage& s, int sq, int side) {
  t.pawnMaterial[side] += PawnValue;
  if (s.structure) t.pawnStructure[side] += pawnStructureValue(s.evaluator.pawnFiles, s.evaluator.gameStage, sq, side);
}

inline void knightTerms(EvalTerms& t, const PassStage& s, int sq, int side) {
  t.pieceMaterial[side] += KnightValue;
  t.knightSquares[side] += KnightTable[tableSquare(sq, side)];
  if (s.structure) {
    t.knightOutposts[side] +=
        outpostValue(s.board, s.evaluator.pawnFiles, sq, side, KnightOutpostNear, KnightOutpostFar);
    if (s.developing && rowOf(sq) != (side == Light ? 7 : 0)) t.development[side] += DevelopedPiece;
  }
}

inline void bishopTerms(EvalTerms& t, const PassStage& s, int sq, int side) {
  t.pieceMaterial[side] += BishopValue;
  t.bishopSquares[side] += BishopTable[tableSquare(sq, side)];
  if (s.structure) {
    t.bishopTrap[side] += s.evaluator.bishopTrapValue(s.board, sq, side);
    t.bishopOutposts[side] +=
        outpostValue(s.board, s.evaluator.pawnFiles, sq, side, BishopOutpostNear, BishopOutpostFar);
    if (s.developing && rowOf(sq) != (side == Light ? 7 : 0)) t.development[side] += DevelopedPiece;
  }
}

inline void rookTerms(EvalTerms& t, const PassStage& s, int sq, int side) {
  t.pieceMaterial[side] += RookValue;
  if (s.structure) t.rookFiles[side] += rookFileValue(s.evaluator.pawnFiles, sq, side);
}

inline void queenTerms(EvalTerms& t, int side) { t.pieceMaterial[side] += QueenValue; }

struct PieceCounts {
  int bishops[2] = {0, 0};
  int queens[2] = {0, 0};
};

// The pass over each side's list range, for any board.
void passByList(EvalTerms& t, const PassStage& s, PieceCounts& counts) {
  const Board& board = s.board;
  if (s.structure) rebuildPawnFiles(board, s.evaluator.pawnFiles);
  const int begins[3] = {listBound(board.lightBegin), listBound(board.darkBegin), listBound(board.rangeEnd)};
  for (int side = Light; side <= Dark; ++side) {
    LinePieces lines;
    for (int p = begins[side]; p < begins[side + 1]; ++p) {
      const int sq = board.PieceAr[p];
      const int kind = board.piece[sq];  // an OffBoard entry reads Empty
      if (s.full && kind != Empty) s.evaluator.addAttacker(sq, kind, side);
      switch (kind) {
        case Pawn: pawnTerms(t, s, sq, side); break;
        case Knight: knightTerms(t, s, sq, side); break;
        case Bishop:
          bishopTerms(t, s, sq, side);
          ++counts.bishops[side];
          break;
        case Rook:
          rookTerms(t, s, sq, side);
          lines.rooks[lines.rookCount++] = sq;
          lines.squares[lines.count++] = sq;
          break;
        case Queen:
          queenTerms(t, side);
          ++counts.queens[side];
          lines.squares[lines.count++] = sq;
          break;
        default:
          break;
      }
    }
    t.rookPair[side] = rookPairValue(lines);
  }
}

// The squares of each colour's pieces are exactly its listed pieces: every
// piece of each side's range is its colour's, none elsewhere, the lists in
// order, and make and take back restore them.
bool listsMatchSquares(const Board& board) {
  return board.allListed[Light] && board.allListed[Dark] && makeTakeBackRestores(board);
}

// The pawn table is looked up by the pawn squares themselves.
inline int pawnSlot(const uint64_t (&pawns)[2], bool late) {
  const uint64_t h = (pawns[Light] * 0x9E3779B97F4A7C15ull) ^ (pawns[Dark] * 0xC2B2AE3D27D4EB4Full) ^ late;
  return static_cast<int>(h >> (64 - PawnTableBits));
}

// The pawn structure term of both sides, from the table or summed over the pawns.
void addPawnStructure(EvalTerms& t, const PassStage& s, const uint64_t (&pawns)[2]) {
  const PawnFileTables& pawnFiles = s.evaluator.pawnFiles;
  const int gameStage = s.evaluator.gameStage;
  PawnEntry* pawnEntries = s.pawnEntries;
  const bool late = gameStage == LateEnding;
  PawnEntry& e = pawnEntries[pawnSlot(pawns, late)];
  if (e.pawns[Light] != pawns[Light] || e.pawns[Dark] != pawns[Dark] || e.late != late) {
    for (int side = Light; side <= Dark; ++side) {
      int value = 0;
      for (int sq : squaresOf(pawns[side])) value += pawnStructureValue(pawnFiles, gameStage, sq, side);
      e.value[side] = value;
      e.pawns[side] = pawns[side];
    }
    e.late = late;
  }
  t.pawnStructure[Light] += e.value[Light];
  t.pawnStructure[Dark] += e.value[Dark];
}

// The pass by kind over the squares, for boards whose lists match them.
void passBySquares(EvalTerms& t, const PassStage& s, PieceCounts& counts) {
  const Board& board = s.board;
  const uint64_t* kinds = board.kindSquares;
  const uint64_t pawns[2] = {kinds[Pawn] & board.occupied[Light], kinds[Pawn] & board.occupied[Dark]};
  if (s.structure) {
    rebuildPawnFilesFromSquares(s.evaluator.pawnFiles, pawns);
    addPawnStructure(t, s, pawns);
  }
  for (int side = Light; side <= Dark; ++side) {
    const uint64_t own = board.occupied[side];
    t.pawnMaterial[side] += PawnValue * popCount(pawns[side]);
    for (int sq : squaresOf(kinds[Knight] & own)) knightTerms(t, s, sq, side);
    for (int sq : squaresOf(kinds[Bishop] & own)) bishopTerms(t, s, sq, side);
    for (int sq : squaresOf(kinds[Rook] & own)) rookTerms(t, s, sq, side);
    t.pieceMaterial[side] += QueenValue * popCount(kinds[Queen] & own);
    if (s.full)
      for (int kind = Pawn; kind <= King; ++kind) s.evaluator.attackers.pieces[side][kind] = kinds[kind] & own;
    counts.bishops[side] = popCount(kinds[Bishop] & own);
    counts.queens[side] = popCount(kinds[Queen] & own);
    t.rookPair[side] = rookPairValue(board, kinds[Rook] & own, (kinds[Rook] | kinds[Queen]) & own);
  }
}

}  // namespace

void Evaluator::runTermPass(const Board& board, int stage) {
  EvalTerms& t = evalTerms;
  const bool structure = stage == Complete || stage == Medium;
  const PassStage s{board,
                    *this,
                    pawnEntries,
                    stage == Complete,
                    structure,
                    structure && gameStage == Opening,
                    (gameStage == EarlyEnding || gameStage == LateEnding) ? QueenMobilityEnding : QueenMobilityMiddle};
  resetTerms(t, Light, s.structure, s.full);
  resetTerms(t, Dark, s.structure, s.full);

  if (s.full) {
    ++evalCounters.Complete;
    clearAttackMaps();
  } else if (s.structure) {
    ++evalCounters.Medium;
  } else {
    ++evalCounters.Fast;
  }

  PieceCounts counts;
  if (listsMatchSquares(board)) passBySquares(t, s, counts);
  else passByList(t, s, counts);

  if (s.full) finishAttackMaps(board, t, s.queenStep);
  for (int side = Light; side <= Dark; ++side) {
    const int king = kingSquareOf(board, side);
    if (s.full) t.kingAttack[side] = kingAttackTerm(board, king, side);
    if (s.structure) t.kingPosition[side] = kingPositionValue(king, side);
    t.twoBishops[side] = counts.bishops[side] > 1 ? TwoBishopsBonus[gameStage & 3] : 0;
  }
  const int* queens = counts.queens;
  t.soloQueen = queens[Light] > 0 && queens[Dark] == 0   ? SoloQueenBonus
                : queens[Dark] > 0 && queens[Light] == 0 ? -SoloQueenBonus
                                                         : 0;
}
