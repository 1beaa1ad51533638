// Evaluations remembered during a search: a bounded table keyed by a hash of
// everything the evaluation reads that can change while the search runs.
#include <cstdint>

#include "board/board.h"
#include "eval/eval.h"
#include "base/settings.h"

namespace {

constexpr uint64_t mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

void Evaluator::newGeneration() {
  ++generation;
  generationSalt = (generation << 56) ^ mix64(generation);
  settingsSeen = settingsGeneration();
}

// The key of the position for the stage, from the board's list key. False
// when the list ranges are out of order (an edited board), which the table
// does not serve.
bool Evaluator::positionKey(const Board& board, int stage, uint64_t& key) const {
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
  key = board.listKey ^ mix64(context ^ generationSalt);
  return true;
}

// Counted as an evaluation of its stage, leaving the piece material of the
// lists (what the evaluation leaves behind).
void Evaluator::countRepeat(const Board& board, int stage) {
  ++evalCounters.Evals;
  if (stage == Complete) ++evalCounters.Complete;
  else if (stage == Medium) ++evalCounters.Medium;
  else ++evalCounters.Fast;
  for (int side = Light; side <= Dark; ++side) evalTerms.lastPieceMaterial[side] = board.listMaterial[side];
}

void Evaluator::startEvaluationGeneration() { newGeneration(); }

EvalProbe Evaluator::prefetchEvaluation(const Board& board, int stage) {
  if (stage != Complete && stage != Medium) stage = Fast;
  // The settings stay put during a search; a change outside one (a test
  // between two looks) makes the stored evaluations stale: one compare.
  if (settingsSeen != settingsGeneration()) newGeneration();
  EvalProbe probe;
  probe.stage = stage;
  // A Fast evaluation costs less than a look-up that misses the cache.
  probe.usable = stage != Fast && positionKey(board, stage, probe.key);
  if (probe.usable) __builtin_prefetch(&cache[probe.key & cacheMask]);
  return probe;
}

int Evaluator::evaluateInSearch(const Board& board, const EvalProbe& probe) {
  // A capture that a take-back cannot undo may leave pieces off the lists,
  // which the key does not see.
  if (!probe.usable || !makeTakeBackRestores(board)) return evaluate(board, probe.stage);
  EvalCacheEntry& e = cache[probe.key & cacheMask];
  if (e.key == probe.key) {
    countRepeat(board, probe.stage);
    return e.value;
  }
  const int value = evaluate(board, probe.stage);
  e.key = probe.key;
  e.value = value;
  return value;
}

int Evaluator::evaluateInSearch(const Board& board, const EvalProbe& probe, EvalRecord& record) {
  record.value = evaluateInSearch(board, probe);
  record.stage = probe.stage;
  record.known = true;
  for (int side = Light; side <= Dark; ++side) record.pieceMaterial[side] = evalTerms.lastPieceMaterial[side];
  return record.value;
}

int Evaluator::evaluateInSearch(const Board& board, int stage) {
  return evaluateInSearch(board, prefetchEvaluation(board, stage));
}
