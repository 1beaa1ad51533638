// Perft speed: leaf nodes per second for the initial position and Kiwipete.
// Usage: perft_bench [depth-start] [depth-kiwipete]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"

namespace {

Board board;

void run(const char* name, const char* fen, int depth) {
  if (!loadFen(board, fen)) {
    std::printf("%s: the position does not load\n", name);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const uint64_t nodes = perft(board, depth);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-10s depth %d: %12llu leaf nodes in %7.3f s = %6.2f M nodes/s\n", name, depth,
              static_cast<unsigned long long>(nodes), seconds, nodes / seconds / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  const int startDepth = argc > 1 ? std::atoi(argv[1]) : 6;
  const int kiwiDepth = argc > 2 ? std::atoi(argv[2]) : 5;
  run("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", startDepth);
  run("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", kiwiDepth);
  return 0;
}
