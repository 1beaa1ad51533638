// bench [depth adjustment]: searches the bench positions to fixed depths and
// prints nodes and time per position, the total node count (the search's
// signature) and nodes per second.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "search/benchsearch.h"

namespace {
void printLine(const std::string& line) { std::fputs(line.c_str(), stdout); }
}  // namespace

int main(int argc, char** argv) {
  const int adjust = argc > 1 ? std::atoi(argv[1]) : 0;
  const auto thread = std::make_unique<SearchThread>();
  const BenchTotals totals = runBench(*thread, adjust, printLine);
  if (!totals.loaded) return 1;
  std::printf("Total nodes: %lld\n", static_cast<long long>(totals.nodes));
  std::printf("Total time:  %lld ms\n", static_cast<long long>(totals.milliseconds));
  std::printf("Nodes/sec:   %lld\n",
              static_cast<long long>(totals.milliseconds > 0 ? totals.nodes * 1000 / totals.milliseconds : 0));
  return 0;
}
