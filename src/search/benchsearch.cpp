// Bench positions and the deterministic fixed-depth search used by the bench
// program and its signature test.
#include "search/benchsearch.h"

#include "board/board.h"
#include "engine/state.h"
#include "eval/eval.h"
#include "base/platform.h"

namespace {
constexpr int UnlimitedBudget = 1 << 30;  // centiseconds; never reached
}

const BenchPosition BenchPositions[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7},
    {"e4 e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 7},
    {"sicilian", "r1bqkbnr/pp1ppppp/2n5/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 6},
    {"queens gambit", "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4", 6},
    {"italian", "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 6},
    {"kings indian", "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6", 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"open middlegame", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 1 8", 6},
    {"hanging piece", "r2qkb1r/ppp2ppp/2n5/3np3/2B3b1/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 0 7", 6},
    {"fork", "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 6},
    {"back rank", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 7},
    {"mate in two", "k7/8/2K5/8/8/8/8/7R w - - 0 1", 6},
    {"pin", "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5P2/PPPP2PP/RNBQKBNR w KQkq - 1 3", 6},
    {"castled attack", "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7", 6},
    {"tactics 1", "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/R4R1K w - - 0 1", 5},
    {"tactics 2", "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 1", 5},
    {"tactics 3", "r3r1k1/pp3pbp/1qp1b1p1/2B5/2BP4/Q1n2N2/P4PPP/3R1K1R w - - 0 1", 5},
    {"queen trade", "r1b1k2r/ppppqppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP1QPPP/R1B1K2R w KQkq - 1 6", 6},
    {"rook ending", "8/8/4k3/3p4/3P4/4K3/8/R6r w - - 0 1", 7},
    {"pawn race", "8/5pk1/8/8/8/8/1P6/6K1 w - - 0 1", 8},
    {"king and pawn", "8/8/8/4k3/8/4K3/4P3/8 w - - 0 1", 9},
    {"lucena", "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1", 7},
    {"minor ending", "8/5k2/3b4/8/2N5/5K2/5P2/8 w - - 0 1", 7},
    {"queen ending", "8/6k1/8/4q3/8/8/1Q4K1/8 b - - 0 1", 6},
    {"promotion", "8/1P4k1/8/8/8/8/6K1/1r6 w - - 0 1", 7},
    {"en passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 6},
    {"black to move", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 3", 6},
    {"endgame rooks", "8/pp3kpp/2p5/8/2P5/1P4PP/P4rK1/R7 w - - 0 1", 6},
};
const int BenchPositionCount = sizeof BenchPositions / sizeof BenchPositions[0];

int64_t benchSearch(const char* fen, int depth, SearchResult& result) {
  if (!loadFen(fen)) return -1;
  PostMode = false;
  Pondering = false;
  PonderHit = false;
  searchAborted = false;
  for (int p = 0; p < MaxPly; ++p) moveStart[p] = moveEnd[p] = 0;
  ResetSearcher();
  // The engine loop's three root evaluations, which the game-stage rule reads.
  evaluate(Complete);
  evaluate(Medium);
  evaluate(Fast);
  stats = SearchStats{};
  evalCounters = EvalCounters{};
  SearchStartClock = elapsedMs();
  ThinkToDepth(result, UnlimitedBudget, depth);
  return stats.Nodes;
}
