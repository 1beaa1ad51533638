// Process entry: settings, debug log, engine thread, command reader, shutdown.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "base/output.h"
#include "base/platform.h"
#include "base/settings.h"
#include "board/board.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/reporter.h"
#include "frontend/reader.h"
#include "protocol/xboard.h"
#include "search/benchsearch.h"

namespace {

constexpr int ExitDebugFile = 4;
constexpr int ExitEngineThread = 3;
constexpr int ExitBadArguments = 5;
constexpr int BenchHeartbeatMask = 16383;  // as the bench program: a typical calibrated poll interval

void engineThreadBody() {
  engineLoop();
  engineThreadFinished();
}

bool readInt(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -1000 || v > 1000) return false;
  value = static_cast<int>(v);
  return true;
}

// kelvo bench [depth adjustment]: the bench searches with the default settings,
// ending with the total nodes and the speed.
int runBench(int argc, char** argv) {
  int adjust = 0;
  if (argc > 2 && !readInt(argv[2], adjust)) {
    std::fprintf(stderr, "usage: kelvo bench [depth adjustment]\n");
    return ExitBadArguments;
  }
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
      return ExitBadArguments;
    }
    totalNodes += nodes;
    totalMs += ms;
    std::printf("%2zu %-18s depth %2d  nodes %10lld  time %6lld ms\n", i + 1, bp.name.c_str(), depth,
                static_cast<long long>(nodes), static_cast<long long>(ms));
  }
  std::printf("\nNodes searched: %lld\n", static_cast<long long>(totalNodes));
  std::printf("Nodes/second: %lld\n", static_cast<long long>(totalMs > 0 ? totalNodes * 1000 / totalMs : 0));
  return 0;
}

// kelvo perft DEPTH [FEN]: leaf nodes below each root move, then the total.
int runPerft(int argc, char** argv) {
  int depth = 0;
  if (argc < 3 || !readInt(argv[2], depth) || depth < 1) {
    std::fprintf(stderr, "usage: kelvo perft DEPTH [FEN]\n");
    return ExitBadArguments;
  }
  std::string fen;
  for (int i = 3; i < argc; ++i) fen += std::string(i > 3 ? " " : "") + argv[i];
  resetBoard();
  if (!fen.empty() && !loadFen(fen)) {
    std::fprintf(stderr, "kelvo perft: the position does not load: %s\n", fen.c_str());
    return ExitBadArguments;
  }
  static ScoredMove roots[MaxMovesPerPosition];
  int count = 0;
  generateMoves(roots, count);
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const Move move = roots[i].move;
    UndoRecord undo;
    if (!makeMove(move, undo)) continue;
    const uint64_t nodes = perft(depth - 1);
    takeBack(move, undo);
    total += nodes;
    std::printf("%s: %llu\n", moveToProtocolText(move).c_str(), static_cast<unsigned long long>(nodes));
  }
  std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "bench") return runBench(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "perft") return runPerft(argc, argv);

  // Interfaces send SIGINT on POSIX; a closed pipe must not kill us mid-write.
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  // Output goes out with write(2) and input is read byte by byte; keep stdio unbuffered too.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);

  executableLocation(settings.exeDir, settings.exeBase);
  int exitCode = ExitNormal;
  if (!loadSettings(settings.exeDir + settings.exeBase + ".ini")) {
    printDebugFileFailed(settings.debugFailure);
    exitCode = ExitDebugFile;
  }

  setReporter(&xboardReporter());
  std::thread engine;
  try {
    engine = std::thread(engineThreadBody);
  } catch (const std::system_error&) {
    printEngineNotStarted();
    commandQueue.clear();
    return ExitEngineThread;
  }
  printEngineStarted();

  if (exitCode == ExitNormal) exitCode = runCommandReader(STDIN_FILENO);
  // The shutdown sequence has already posted Quit; the fatal ends post it silently.
  if (exitCode != ExitNormal) postMessage(new EngineMessage(Quit));
  // The engine thread ends after the pass that handles Quit; nothing global may
  // be destroyed while it still runs.
  engine.join();
  closeDebugLog();
  commandQueue.clear();
  return exitCode;
}
