// Evaluations remembered during a search: a bounded table keyed by a hash of
// everything the evaluation reads that can change while the search runs.
#include <cstdint>

#include "board/board.h"
#include "eval/eval.h"
#include "base/settings.h"

namespace {

constexpr int CacheBits = 17;  // 131072 entries of 16 bytes: 2 MB
constexpr uint64_t CacheMask = (uint64_t{1} << CacheBits) - 1;

struct CacheEntry {
  uint64_t key;
  int32_t value;
};

CacheEntry cache[uint64_t{1} << CacheBits];

constexpr uint64_t mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The weights the evaluation reads; a change starts a new generation.
constexpr int WeightCount = 23;
int weightsSeen[WeightCount];
uint64_t generation = 1;

void checkWeights() {
  const Settings& s = settings;
  const int w[WeightCount] = {
      s.NormalizeS,        s.MaterialFactorS,      s.RandomFactorS,        s.PosPawnFactorS,
      s.PosBishopFactorS,  s.PosKnightFactorS,     s.PosRookFactorS,       s.PosKingFactorS,
      s.TwoBishopFactorS,  s.RatioFactorS,         s.RookPairFactorS,      s.CastlesFactorS,
      s.BishopTrapFactorS, s.KnightOutpostFactorS, s.BishopOutpostFactorS, s.DevFactorS,
      s.KnightMobFactorS,  s.BishopMobFactorS,     s.RookMobFactorS,       s.QueenMobFactorS,
      s.KingAttackFactorS, s.HotSpotFactorS,       s.SoloQueenFactorS};
  int changed = 0;
  for (int i = 0; i < WeightCount; ++i) changed |= w[i] ^ weightsSeen[i];
  if (changed != 0) {
    for (int i = 0; i < WeightCount; ++i) weightsSeen[i] = w[i];
    ++generation;
  }
}

// The key of the position for the stage, from the board's list key, and
// the piece material per colour the evaluation leaves behind. False when the
// list ranges are out of order (an edited board), which the table does not serve.
bool positionKey(int stage, uint64_t& key, int (&material)[2]) {
  const int begin = board.lightBegin;
  const int middle = board.darkBegin;
  const int end = board.rangeEnd;
  if (begin < 0 || begin > middle || middle > end || end > 32) return false;
  const uint64_t context = static_cast<uint64_t>(board.castleRights & 0xFF) |
                           static_cast<uint64_t>(board.sideToMove & 0xFF) << 8 |
                           static_cast<uint64_t>(stage & 0xFF) << 16 |
                           static_cast<uint64_t>(gameStage & 0xFF) << 24 |
                           static_cast<uint64_t>(begin) << 32 | static_cast<uint64_t>(middle) << 40 |
                           static_cast<uint64_t>(end) << 48;
  key = board.listKey ^ mix64(context ^ (generation << 56) ^ mix64(generation));
  material[Light] = board.listMaterial[Light];
  material[Dark] = board.listMaterial[Dark];
  return true;
}

void countRepeat(int stage, const int (&material)[2]) {
  ++evalCounters.Evals;
  if (stage == Complete) ++evalCounters.Complete;
  else if (stage == Medium) ++evalCounters.Medium;
  else ++evalCounters.Fast;
  for (int side = Light; side <= Dark; ++side) {
    evalTerms.lastPieceMaterial[side] = material[side];
  }
}

}  // namespace

void startEvaluationGeneration() { ++generation; }

void prefetchEvaluation(int stage) {
  if (stage != Complete && stage != Medium) stage = Fast;
  uint64_t key;
  int material[2];
  if (positionKey(stage, key, material)) __builtin_prefetch(&cache[key & CacheMask]);
}

int evaluateInSearch(int stage) {
  if (stage != Complete && stage != Medium) stage = Fast;
  checkWeights();
  uint64_t key;
  int material[2];
  // A capture that a take-back cannot undo may leave pieces off the lists,
  // which the key does not see.
  if (!makeTakeBackRestores() || !positionKey(stage, key, material)) return evaluate(stage);
  CacheEntry& e = cache[key & CacheMask];
  if (e.key == key) {
    countRepeat(stage, material);
    return e.value;
  }
  const int value = evaluate(stage);
  e.key = key;
  e.value = value;
  return value;
}

int evaluateInSearch(int stage, EvalRecord& record) {
  record.value = evaluateInSearch(stage);
  record.stage = stage;
  record.known = true;
  for (int side = Light; side <= Dark; ++side) record.pieceMaterial[side] = evalTerms.lastPieceMaterial[side];
  return record.value;
}
