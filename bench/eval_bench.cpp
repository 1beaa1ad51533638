// Cost of one static evaluation per stage: ns per call on a few positions.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "board/board.h"
#include "eval/eval.h"

namespace {

struct BenchCase {
  const char* name;
  const char* fen;
  int gameStage;
};

constexpr BenchCase Positions[] = {
    {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Opening},
    {"middlegame", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", Middlegame},
    {"open middlegame", "r3k2r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/R3K2R w KQkq - 0 1", Middlegame},
    {"rook ending", "2r3k1/5pp1/4p2p/8/3P4/6P1/5PKP/2R5 b - - 0 1", EarlyEnding},
    {"pawn ending", "6k1/5p2/6p1/3p3p/2pP3P/2P2PK1/8/8 w - - 0 1", LateEnding},
};

Board board;
Evaluator evaluator;

constexpr int Calls = 2000000;
const char* StageNames[3] = {"Complete", "Medium", "Fast"};

}  // namespace

int main() {
  resetBoard(board);
  std::printf("%-16s %10s %10s %10s   (ns per evaluate)\n", "position", StageNames[0], StageNames[1],
              StageNames[2]);
  int64_t sink = 0;
  for (const BenchCase& p : Positions) {
    if (!loadFen(board, p.fen)) {
      std::printf("%-16s cannot load %s\n", p.name, p.fen);
      return 1;
    }
    evaluator.gameStage = p.gameStage;
    double ns[3];
    for (int stage = Complete; stage <= Fast; ++stage) {
      for (int i = 0; i < Calls / 10; ++i) sink += evaluator.evaluate(board, stage);  // warm up
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Calls; ++i) sink += evaluator.evaluate(board, stage);
      auto stop = std::chrono::steady_clock::now();
      ns[stage] = std::chrono::duration<double, std::nano>(stop - start).count() / Calls;
    }
    std::printf("%-16s %10.1f %10.1f %10.1f\n", p.name, ns[0], ns[1], ns[2]);
  }
  std::printf("(checksum %lld)\n", static_cast<long long>(sink));
  return 0;
}
