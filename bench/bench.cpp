// bench [depth adjustment]: searches the bench positions to fixed depths and
// prints nodes and time per position, the total node count (the search's
// signature) and nodes per second.
#include <cstdio>
#include <cstdlib>

#include "base/platform.h"
#include "search/benchsearch.h"

namespace {
constexpr int BenchHeartbeatMask = 16383;  // a typical calibrated poll interval
}

int main(int argc, char** argv) {
  const int adjust = argc > 1 ? std::atoi(argv[1]) : 0;
  heartbeatMask = BenchHeartbeatMask;
  int64_t totalNodes = 0;
  int64_t totalMs = 0;
  const std::vector<BenchPosition>& positions = benchPositions();
  for (size_t i = 0; i < positions.size(); ++i) {
    const BenchPosition& bp = positions[i];
    const int depth = bp.depth + adjust < 1 ? 1 : bp.depth + adjust;
    SearchResult result{};
    const int64_t start = elapsedMs();
    const int64_t nodes = benchSearch(bp.fen, depth, result);
    const int64_t ms = elapsedMs() - start;
    if (nodes < 0) {
      std::printf("%2zu %-18s does not load: %s\n", i + 1, bp.name.c_str(), bp.fen.c_str());
      return 1;
    }
    totalNodes += nodes;
    totalMs += ms;
    std::printf("%2zu %-18s depth %2d  nodes %10lld  time %6lld ms  score %7d\n", i + 1, bp.name.c_str(), depth,
                static_cast<long long>(nodes), static_cast<long long>(ms), result.score);
  }
  std::printf("Total nodes: %lld\n", static_cast<long long>(totalNodes));
  std::printf("Total time:  %lld ms\n", static_cast<long long>(totalMs));
  std::printf("Nodes/sec:   %lld\n",
              static_cast<long long>(totalMs > 0 ? totalNodes * 1000 / totalMs : 0));
  return 0;
}
