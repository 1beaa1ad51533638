// Staged static evaluation on the score scale of base/score.h (PawnScore a
// pawn), from the side to move's view.
// The evaluation of a board runs in an Evaluator, which holds its scratch,
// counters and tables: one per search thread.
#pragma once

#include <cstdint>

#include "base/score.h"
#include "board/board.h"

enum EvalStage : int { Complete = 0, Medium = 1, Fast = 2 };
enum GameStage : int { Opening = 0, Middlegame = 1, EarlyEnding = 2, LateEnding = 3 };

// Term values per colour (index Light, Dark) before weighting.
struct EvalTerms {
  int totalMaterial[2];
  int lastPieceMaterial[2];  // of the latest evaluation, read by the game-stage rule
  int pieceMaterial[2];
  int pawnMaterial[2];
  int twoBishops[2];
  int bishopTrap[2];
  int pawnStructure[2];
  int bishopSquares[2];
  int knightSquares[2];
  int rookFiles[2];
  int kingPosition[2];
  int rookPair[2];
  int knightOutposts[2];
  int bishopOutposts[2];
  int development[2];
  int bishopMobility[2];
  int knightMobility[2];
  int rookMobility[2];
  int queenMobility[2];
  int kingAttack[2];
  int soloQueen;  // white's point of view
};

struct EvalCounters {
  int64_t Evals = 0;
  int64_t Complete = 0;
  int64_t Medium = 0;
  int64_t Fast = 0;
};

// Pawns per file, indexed [colour][file + 1]; entries 0 and 9 are guards for
// the files beside a and h. backRow is the row of the side's most backward
// pawn on the file: largest row for Light (-1 when none), smallest for Dark
// (8 when none). Rebuilt by the Complete and Medium passes.
struct PawnFileTables {
  int count[2][10];
  int backRow[2][10];
};

// Number of pieces of each colour attacking each square, looking through
// friendly pieces of the same line. The Complete pass keeps the counts
// bit-sliced (AttackCounters); fillAttackCounts writes them here, and the
// square-by-square reference build fills them directly.
struct AttackMaps {
  int count[2][64];
};

// Values the driver computes while combining, white's point of view.
struct EvalDriverValues {
  int hotSpots;  // Complete only
  int castling;
  int ratio;
};

// The squares of the listed pieces by colour and kind, gathered by the pass.
struct AttackerSquares {
  uint64_t pieces[2][6];
};

// A count reaches at most the pieces of a side's list range (16 slots; six
// bit planes would hold 63).
constexpr int AttackPlanes = 6;

// The attack counters of a finished Complete build, bit-sliced: plane i holds
// bit i of every square's count.
struct AttackCounters {
  uint64_t any[2];  // count at least 1
  uint64_t ahead[2];  // the colour's count above the other's
  uint64_t margin[AttackPlanes];  // |white count - black count|
  uint64_t plane[2][AttackPlanes];
  uint64_t pieces[2][7];  // squares by colour and kind on the board
};

// The evaluation's bound either way: 512 pawns, above anything the default
// weights give (nine queens up is about 170 pawns), and far enough inside the
// search's infinite score that no window or margin around an evaluation
// reaches it. Heavier weights saturate here instead of wrapping.
constexpr int EvalLimit = 512 * PawnScore;

// One evaluation kept for a second look at the same position in the same
// stage: its value and the piece material the evaluation leaves behind.
struct EvalRecord {
  bool known = false;
  int stage = Complete;
  int value = 0;
  int pieceMaterial[2] = {0, 0};
};

// What prefetchEvaluation names: the position's entry of the evaluation table.
struct EvalProbe {
  bool usable = false;  // the table serves the position
  int stage = Fast;
  uint64_t key = 0;
};

// Evaluations remembered during a search (2 MB), by a hash of everything the
// evaluation reads that can change while the search runs.
struct EvalCacheEntry {
  uint64_t key;
  int32_t value;
};
constexpr int EvalCacheBits = 17;

// Pawn structure values by the pawns of both colours and the late-ending flag
// (the only other thing they read): 4096 entries of 24 bytes, 96 KB.
struct PawnEntry {
  uint64_t pawns[2] = {~uint64_t{0}, ~uint64_t{0}};  // no position has these
  int32_t value[2] = {0, 0};
  bool late = false;
};
constexpr int PawnTableBits = 12;

// The reference build's mobility terms.
struct ReferenceMobility {
  int knight[2], bishop[2], rook[2], queen[2];
};

// The side's king: the first entry of its list range; OffBoard when missing.
int kingSquareOf(const Board& board, int side);
int materialRatioValue(int whiteTotal, int blackTotal);

// The evaluation of the boards it is given, with everything it writes. The
// term tables of the latest pass stay readable (tests, the bench tools).
class Evaluator {
 public:
  // The table of evaluations holds 2^cacheBits entries (at most
  // EvalCacheBits); the rest of it is never touched.
  explicit Evaluator(int cacheBits = EvalCacheBits);

  int evaluate(const Board& board, int stage);
  // evaluate, noting the result in record.
  int evaluate(const Board& board, int stage, EvalRecord& record);
  // The recorded value, counted as an evaluation of its stage and leaving the
  // recorded piece material as evaluate would. Only for the recorded position.
  int repeatEvaluation(const EvalRecord& record);
  // Sets gameStage from the latest evaluation's piece material (once per
  // search) and starts a new generation of the evaluation table.
  void computeGameStage(const Board& board);
  // The game-stage rule's material back at the initial position's (a new game).
  void resetEvalState();

  // evaluate for the search: an evaluation of a position already evaluated in
  // the same stage since the search began is read back from a bounded table,
  // counted and leaving the piece material as evaluate would. Fast
  // evaluations, cheaper than a look-up, are always made afresh.
  int evaluateInSearch(const Board& board, int stage);
  // The same in two steps: the probe names the position's table entry and
  // starts loading it; evaluateInSearch(probe) reads it, while the board still
  // holds that position (or holds it again).
  EvalProbe prefetchEvaluation(const Board& board, int stage);
  int evaluateInSearch(const Board& board, const EvalProbe& probe);
  int evaluateInSearch(const Board& board, const EvalProbe& probe, EvalRecord& record);
  // Forgets the table's evaluations (each search starts one, through computeGameStage).
  void startEvaluationGeneration();

  // The term pass of the stage and the weighted sum before the final shift
  // (white's point of view). evaluate is this sum shifted by NormalizeS and
  // negated for Dark to move; it counts as one evaluation.
  int64_t evaluateSum(const Board& board, int stage);
  // The term pass that fills evalTerms for one stage (Complete, Medium or
  // Fast); raises the stage's counter.
  void runTermPass(const Board& board, int stage);

  // Single terms, read from the board and the tables of the latest pass.
  // kingPositionValue scales by the opponent's piece material in evalTerms.
  int kingPositionValue(int square, int side) const;
  int bishopTrapValue(const Board& board, int square, int side) const;  // 0 or -1536
  int castlingValue(const Board& board) const;  // white minus black
  // From attackMaps.count, the reference of the Complete pass's own values.
  int kingAttackValue(const Board& board, int square, int side) const;
  int hotSpotValue(const Board& board) const;

  // The attack build of the Complete pass: clearAttackMaps starts it, the pass
  // hands each listed piece to addAttacker, finishAttackMaps computes every
  // attack set and the mobility terms (in t; queenStep is the queen's mobility
  // per square reached) and sums the sets into the counters, which the king
  // attack and the hot spots read with masks.
  void clearAttackMaps() {
    for (int side = 0; side < 2; ++side)
      for (int kind = 0; kind < 6; ++kind) attackers.pieces[side][kind] = 0;
  }
  void addAttacker(int square, int kind, int side) { attackers.pieces[side][kind] |= uint64_t{1} << square; }
  void finishAttackMaps(const Board& board, EvalTerms& t, int queenStep);
  // Read the counters of the latest finished build.
  int kingAttackTerm(const Board& board, int square, int side) const;
  int hotSpotTerm(const Board& board) const;
  // Writes the counters out as attackMaps.count.
  void fillAttackCounts();
  // The square-by-square build into attackMaps.count, the reference of the
  // bit-sliced one (kingAttackValue and hotSpotValue read its maps).
  ReferenceMobility buildReferenceAttackMaps(const Board& board, int queenStep);

  EvalTerms evalTerms{};
  EvalCounters evalCounters;
  int gameStage = Opening;  // GameStage; set once per search by computeGameStage
  PawnFileTables pawnFiles{};
  AttackMaps attackMaps{};
  EvalDriverValues evalDriverValues{};
  AttackerSquares attackers{};
  AttackCounters counters{};

 private:
  void newGeneration();
  bool positionKey(const Board& board, int stage, uint64_t& key) const;
  void countRepeat(const Board& board, int stage);

  uint64_t cacheMask;  // of the entries in use, from the first
  EvalCacheEntry cache[uint64_t{1} << EvalCacheBits];  // cleared as far as in use
  uint32_t settingsSeen = 0;  // the settings generation the table was filled under
  uint64_t generation = 1;
  uint64_t generationSalt = 0;  // of the generation, mixed into every key
  PawnEntry pawnEntries[1 << PawnTableBits];
};
