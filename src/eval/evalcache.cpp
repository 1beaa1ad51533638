// Evaluations remembered during a search: a bounded table keyed by a hash of
// everything the evaluation reads that can change while the search runs.
#include <cstdint>
#include <cstring>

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

// Keys by list slot and square, and by kind and square; square 64 (a
// captured entry) and the empty kind add nothing.
struct KeyTables {
  uint64_t slot[32][OffBoard + 1];
  uint64_t kind[Empty + 1][OffBoard + 1];
};

constexpr KeyTables makeKeyTables() {
  KeyTables t{};
  uint64_t n = 1;
  for (int p = 0; p < 32; ++p)
    for (int sq = 0; sq < OffBoard; ++sq) t.slot[p][sq] = mix64(n++);
  for (int k = 0; k < Empty; ++k)
    for (int sq = 0; sq < OffBoard; ++sq) t.kind[k][sq] = mix64(n++);
  return t;
}

constexpr KeyTables Keys = makeKeyTables();

constexpr int PieceMaterialOf[Empty + 1] = {0, 4272, 4472, 6120, 15000, 0, 0};

// The weights the evaluation reads; a change starts a new generation.
constexpr int WeightCount = 23;
int weightsSeen[WeightCount];
uint64_t generation = 1;

void currentWeights(int (&w)[WeightCount]) {
  const Settings& s = settings;
  const int values[WeightCount] = {
      s.NormalizeS,        s.MaterialFactorS,      s.RandomFactorS,        s.PosPawnFactorS,
      s.PosBishopFactorS,  s.PosKnightFactorS,     s.PosRookFactorS,       s.PosKingFactorS,
      s.TwoBishopFactorS,  s.RatioFactorS,         s.RookPairFactorS,      s.CastlesFactorS,
      s.BishopTrapFactorS, s.KnightOutpostFactorS, s.BishopOutpostFactorS, s.DevFactorS,
      s.KnightMobFactorS,  s.BishopMobFactorS,     s.RookMobFactorS,       s.QueenMobFactorS,
      s.KingAttackFactorS, s.HotSpotFactorS,       s.SoloQueenFactorS};
  std::memcpy(w, values, sizeof w);
}

void checkWeights() {
  int w[WeightCount];
  currentWeights(w);
  if (std::memcmp(w, weightsSeen, sizeof w) != 0) {
    std::memcpy(weightsSeen, w, sizeof w);
    ++generation;
  }
}

// The key of the position for the stage, and the piece material per colour
// the evaluation leaves behind. False when the lists hold an entry off the
// table (an edited board), which the table does not serve.
bool positionKey(int stage, uint64_t& key, int (&material)[2]) {
  const int begin = board.lightBegin;
  const int middle = board.darkBegin;
  const int end = board.rangeEnd;
  if (begin < 0 || begin > middle || middle > end || end > 32) return false;
  uint64_t k = 0;
  int light = 0;
  int dark = 0;
  for (int p = begin; p < middle; ++p) {
    const unsigned sq = static_cast<unsigned>(board.PieceAr[p]);
    if (sq > OffBoard) return false;
    const int kind = board.piece[sq];
    k ^= Keys.slot[p][sq] ^ Keys.kind[kind][sq];
    light += PieceMaterialOf[kind];
  }
  for (int p = middle; p < end; ++p) {
    const unsigned sq = static_cast<unsigned>(board.PieceAr[p]);
    if (sq > OffBoard) return false;
    const int kind = board.piece[sq];
    k ^= Keys.slot[p][sq] ^ Keys.kind[kind][sq];
    dark += PieceMaterialOf[kind];
  }
  const uint64_t context = static_cast<uint64_t>(board.castleRights & 0xFF) |
                           static_cast<uint64_t>(board.sideToMove & 0xFF) << 8 |
                           static_cast<uint64_t>(stage & 0xFF) << 16 |
                           static_cast<uint64_t>(gameStage & 0xFF) << 24 |
                           static_cast<uint64_t>(begin) << 32 | static_cast<uint64_t>(middle) << 40 |
                           static_cast<uint64_t>(end) << 48;
  key = k ^ mix64(context ^ (generation << 56) ^ mix64(generation));
  material[Light] = light;
  material[Dark] = dark;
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
