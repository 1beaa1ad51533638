// The bench positions and the deterministic fixed-depth search of the bench
// program and its signature test.
#include "search/benchsearch.h"

#include <sstream>

#include "base/output.h"
#include "base/platform.h"
#include "board/board.h"
#include "eval/eval.h"

extern const char* const BenchPositionsText;

namespace {

constexpr int UnlimitedBudget = 1 << 30;  // centiseconds; never reached
constexpr int BenchHeartbeatMask = 16383;  // a typical calibrated poll interval

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Lines "FEN; depth; name"; blank lines and lines starting with '#' are skipped.
std::vector<BenchPosition> parsePositions(const char* text) {
  std::vector<BenchPosition> positions;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find(';');
    const size_t b = a == std::string::npos ? a : line.find(';', a + 1);
    if (b == std::string::npos) continue;
    positions.push_back({trim(line.substr(0, a)), std::stoi(line.substr(a + 1, b - a - 1)), trim(line.substr(b + 1))});
  }
  return positions;
}

}  // namespace

const std::vector<BenchPosition>& benchPositions() {
  static const std::vector<BenchPosition> positions = parsePositions(BenchPositionsText);
  return positions;
}

int64_t benchSearch(SearchThread& thread, const std::string& fen, int depth, SearchResult& result) {
  Board& board = thread.board;  // the root, set up in place
  if (!loadFen(board, fen)) return -1;
  thread.PostMode = false;
  thread.Pondering = false;
  thread.PonderHit = false;
  for (int p = 0; p < MaxPly; ++p) thread.moveStart[p] = thread.moveEnd[p] = 0;
  thread.ResetSearcher(board);
  thread.prepareDecision();
  thread.evaluateRoot(board);
  thread.ThinkToDepth(board, result, UnlimitedBudget, depth);
  return thread.stats.Nodes;
}

BenchTotals runBench(SearchThread& thread, int depthAdjustment, void (*onPosition)(const std::string& line)) {
  thread.heartbeatMask = BenchHeartbeatMask;
  BenchTotals totals;
  const std::vector<BenchPosition>& positions = benchPositions();
  for (size_t i = 0; i < positions.size(); ++i) {
    const BenchPosition& bp = positions[i];
    const int depth = bp.depth + depthAdjustment < 1 ? 1 : bp.depth + depthAdjustment;
    SearchResult result{};
    const int64_t start = elapsedMs();
    const int64_t nodes = benchSearch(thread, bp.fen, depth, result);
    const int64_t ms = elapsedMs() - start;
    if (nodes < 0) {
      totals.loaded = false;
      if (onPosition) onPosition(format("%2zu %-18s does not load: %s\n", i + 1, bp.name.c_str(), bp.fen.c_str()));
      return totals;
    }
    totals.nodes += nodes;
    totals.milliseconds += ms;
    if (onPosition)
      onPosition(format("%2zu %-18s depth %2d  nodes %10lld  time %6lld ms  score %7d\n", i + 1, bp.name.c_str(),
                        depth, static_cast<long long>(nodes), static_cast<long long>(ms), result.score));
  }
  return totals;
}
