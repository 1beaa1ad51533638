#include "engine/strength.h"

#include <algorithm>
#include <cmath>

#include "base/score.h"
#include "base/settings.h"

namespace {

constexpr int Centipawn = PawnScore / 100;

// The scale's steps, weakest first; between two steps depth, spread and lines
// go linearly, the node cap geometrically. The top plays at full strength.
struct StrengthStep {
  int elo;
  int depth;
  int64_t nodes;
  int spreadCentipawns;
  int lines;  // root lines searched to choose among
};
constexpr StrengthStep Steps[] = {
    {MinLimitedElo, 3, 4000, 130, 4},
    {1200, 5, 6000, 130, 4},
    {1600, 7, 16000, 70, 4},
    {2000, 14, 100000, 35, 4},
    {2300, 24, 600000, 10, 4},
    {MaxLimitedElo, 0, 0, 0, 1},
};

// A step's depth and node cap, with "none" (0) read as beyond any cap.
double capOrBeyond(double cap, double beyond) { return cap > 0 ? cap : beyond; }

}  // namespace

StrengthLevel strengthLevel(int elo) {
  elo = std::clamp(elo, MinLimitedElo, MaxLimitedElo);
  if (elo >= MaxLimitedElo) return StrengthLevel{};
  int upper = 1;
  while (Steps[upper].elo < elo) ++upper;
  const StrengthStep& a = Steps[upper - 1];
  const StrengthStep& b = Steps[upper];
  const double t = static_cast<double>(elo - a.elo) / (b.elo - a.elo);
  // The step below the top reaches on to the full search: its caps grow on
  // until the top lifts them.
  const double depthB = capOrBeyond(b.depth, a.depth * 1.5);
  const double nodesB = capOrBeyond(static_cast<double>(b.nodes), a.nodes * 4.0);
  StrengthLevel level;
  level.depth = static_cast<int>(std::lround(a.depth + t * (depthB - a.depth)));
  level.nodes = std::llround(a.nodes * std::pow(nodesB / a.nodes, t));
  level.spread = static_cast<int>(std::lround((a.spreadCentipawns + t * (b.spreadCentipawns - a.spreadCentipawns)) * Centipawn));
  level.lines = level.spread > 0 ? static_cast<int>(std::lround(a.lines + t * (b.lines - a.lines))) : 1;
  return level;
}

int chooseLine(const SearchResult& result, const StrengthLevel& level, std::mt19937& random) {
  const int count = std::min(result.lineCount, MaxMultiPv);
  if (count < 2 || level.spread <= 0) return 0;
  const int best = result.lines[0].score;
  if (movesToMate(best) > 0) return 0;  // a mate found is played
  int64_t weights[MaxMultiPv] = {};
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t loss = static_cast<int64_t>(best) - result.lines[i].score;
    const bool mateAhead = movesToMate(result.lines[i].score) < 0 && movesToMate(best) >= 0;
    // A line left from the iteration before was searched less deep than the best.
    const bool older = result.lines[i].depth < result.lines[0].depth;
    if (result.lines[i].move.isNone() || loss > level.spread || mateAhead || older) continue;
    weights[i] = level.spread + 1 - std::max<int64_t>(loss, 0);
    total += weights[i];
  }
  if (total <= 0) return 0;
  int64_t draw = static_cast<int64_t>(random() % static_cast<uint64_t>(total));
  for (int i = 0; i < count; ++i) {
    if (draw < weights[i]) return i;
    draw -= weights[i];
  }
  return 0;
}

bool strengthLimited(const SearchRequest& request) {
  return settings.LimitStrength != 0 && request.kind != SearchKind::Analysis;
}

SearchRequest limitedRequest(const SearchRequest& request, const StrengthLevel& level) {
  SearchRequest limited = request;
  if (level.depth > 0) limited.depth = request.depth > 0 ? std::min(request.depth, level.depth) : level.depth;
  if (level.nodes > 0) limited.nodes = request.nodes > 0 ? std::min(request.nodes, level.nodes) : level.nodes;
  limited.multiPv = std::clamp(std::max(request.multiPv, level.lines), 1, MaxMultiPv);
  return limited;
}

SearchResult limitedChoice(const SearchResult& result, const StrengthLevel& level, std::mt19937& random) {
  const int chosen = chooseLine(result, level, random);
  if (chosen == 0) return result;
  SearchResult played = result;
  played.move = result.lines[chosen].move;
  played.score = result.lines[chosen].score;
  return played;
}

