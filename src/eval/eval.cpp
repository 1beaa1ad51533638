// Evaluation driver: combines the weighted terms, normalises the sum and
// turns it to the side to move; the game-stage rule.
#include <algorithm>
#include <cstdint>

#include "board/board.h"
#include "eval/attacks.h"
#include "eval/eval.h"
#include "base/settings.h"

// The initial position's piece material, the game-stage rule's value before
// the first evaluation.
constexpr int InitialPieceMaterial = 39000;

namespace {

EvalTerms initialTerms() {
  EvalTerms t{};
  t.lastPieceMaterial[Light] = t.lastPieceMaterial[Dark] = InitialPieceMaterial;
  return t;
}

}  // namespace

Evaluator::Evaluator(int cacheBits)
    : evalTerms(initialTerms()), cacheMask((uint64_t{1} << std::clamp(cacheBits, 0, EvalCacheBits)) - 1) {
  std::fill(cache, cache + cacheMask + 1, EvalCacheEntry{});
}

namespace {

constexpr int MaxShift = 31;
constexpr int HomeSquares = 16;

// Kinds of the initial position on the back rank, files a to h.
constexpr int BackRankKinds[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};

inline int shiftCount(int weight) { return weight < 0 ? 0 : weight > MaxShift ? MaxShift : weight; }

// v * 2^weight, exact in 64 bits.
inline int64_t weigh(int64_t value, int weight) { return value * (int64_t{1} << shiftCount(weight)); }

inline int64_t weighDiff(const int (&term)[2], int weight) {
  return weigh(int64_t{term[Light]} - term[Dark], weight);
}

// Initial-position squares of the side still holding their first occupant.
int unchangedHomeSquares(const Board& board, int side) {
  const int backRank = side == Light ? 56 : 0;
  const int pawnRank = side == Light ? 48 : 8;
  int count = 0;
  for (int file = 0; file < 8; ++file) {
    int back = backRank + file;
    int pawn = pawnRank + file;
    if (board.color[back] == side && board.piece[back] == BackRankKinds[file]) ++count;
    if (board.color[pawn] == side && board.piece[pawn] == Pawn) ++count;
  }
  return count;
}

}  // namespace

int64_t Evaluator::evaluateSum(const Board& board, int stage) {
  if (stage != Complete && stage != Medium) stage = Fast;
  runTermPass(board, stage);

  EvalTerms& t = evalTerms;
  for (int side = Light; side <= Dark; ++side) {
    t.lastPieceMaterial[side] = t.pieceMaterial[side];
    t.totalMaterial[side] = t.pieceMaterial[side] + t.pawnMaterial[side];
  }

  const Settings& w = settings;
  int64_t sum = 0;
  if (stage == Complete) {
    sum += weighDiff(t.knightMobility, w.KnightMobFactorS);
    sum += weighDiff(t.bishopMobility, w.BishopMobFactorS);
    sum += weighDiff(t.rookMobility, w.RookMobFactorS);
    sum += weighDiff(t.queenMobility, w.QueenMobFactorS);
    sum += weighDiff(t.kingAttack, w.KingAttackFactorS);
    evalDriverValues.hotSpots = hotSpotTerm(board);
    sum += weigh(evalDriverValues.hotSpots, w.HotSpotFactorS);
  }
  if (stage != Fast) {
    sum += weighDiff(t.pawnStructure, w.PosPawnFactorS);
    sum += weighDiff(t.rookFiles, w.PosRookFactorS);
    sum += weighDiff(t.kingPosition, w.PosKingFactorS);
    sum += weighDiff(t.bishopTrap, w.BishopTrapFactorS);
    sum += weighDiff(t.knightOutposts, w.KnightOutpostFactorS);
    sum += weighDiff(t.bishopOutposts, w.BishopOutpostFactorS);
    sum += weighDiff(t.development, w.DevFactorS);
  }
  sum += weigh(t.soloQueen, w.SoloQueenFactorS);
  // The random term (RandomMode, RandomFactorS) has the raw value 0 and adds nothing.
  sum += weighDiff(t.bishopSquares, w.PosBishopFactorS);
  sum += weighDiff(t.knightSquares, w.PosKnightFactorS);
  sum += weighDiff(t.rookPair, w.RookPairFactorS);
  evalDriverValues.castling = castlingValue(board);
  sum += weigh(evalDriverValues.castling, w.CastlesFactorS);
  evalDriverValues.ratio = materialRatioValue(t.totalMaterial[Light], t.totalMaterial[Dark]);
  sum += weigh(evalDriverValues.ratio, w.RatioFactorS);
  sum += weighDiff(t.twoBishops, w.TwoBishopFactorS);
  sum += weighDiff(t.totalMaterial, w.MaterialFactorS);

  ++evalCounters.Evals;
  return sum;
}

int Evaluator::evaluate(const Board& board, int stage) {
  // Arithmetic shift: rounds towards minus infinity. Black's score negates
  // the shifted value.
  int64_t score = evaluateSum(board, stage) >> shiftCount(settings.NormalizeS);
  if (score > EvalLimit) score = EvalLimit;
  if (score < -EvalLimit) score = -EvalLimit;
  return board.sideToMove == Dark ? -static_cast<int>(score) : static_cast<int>(score);
}

int Evaluator::evaluate(const Board& board, int stage, EvalRecord& record) {
  record.value = evaluate(board, stage);
  record.stage = stage;
  record.known = true;
  for (int side = Light; side <= Dark; ++side) record.pieceMaterial[side] = evalTerms.lastPieceMaterial[side];
  return record.value;
}

int Evaluator::repeatEvaluation(const EvalRecord& record) {
  ++evalCounters.Evals;
  if (record.stage == Complete) ++evalCounters.Complete;
  else if (record.stage == Medium) ++evalCounters.Medium;
  else ++evalCounters.Fast;
  for (int side = Light; side <= Dark; ++side) {
    evalTerms.lastPieceMaterial[side] = record.pieceMaterial[side];
  }
  return record.value;
}

void Evaluator::resetEvalState() {
  for (int side = Light; side <= Dark; ++side) evalTerms.lastPieceMaterial[side] = InitialPieceMaterial;
}

void Evaluator::computeGameStage(const Board& board) {
  startEvaluationGeneration();
  const int side = board.sideToMove;
  if (side != Light && side != Dark) return;
  const int opponent = side ^ 1;
  const int material = evalTerms.lastPieceMaterial[opponent];
  if (material < settings.LateEndingCount) {
    gameStage = LateEnding;
  } else if (material < settings.EarlyEndingCount) {
    gameStage = EarlyEnding;
  } else {
    gameStage = unchangedHomeSquares(board, opponent) >= HomeSquares - settings.OpeningCount ? Opening : Middlegame;
  }
}
