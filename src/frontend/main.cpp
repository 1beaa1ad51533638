// Process entry: settings, debug log, engine thread, command reader, shutdown.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "base/ini.h"
#include "base/output.h"
#include "base/platform.h"
#include "base/settings.h"
#include "board/board.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/reporter.h"
#include "engine/game.h"
#include "frontend/reader.h"
#include "protocol/xboard.h"
#include "search/benchsearch.h"
#include "search/modern.h"

namespace {

constexpr int ExitDebugFile = 4;
constexpr int ExitEngineThread = 3;
constexpr int ExitBadArguments = 5;

void engineThreadBody() {
  engineLoop();
  engineThreadFinished();
}

// A command-line number: a whole number of at most 1000 either way.
bool readInt(const char* text, int& value) {
  constexpr int Largest = 1000;
  return readInteger(text, value) && value >= -Largest && value <= Largest;
}

// kelvo bench [modern] [depth adjustment]: the bench searches of the classic
// search (or the modern one) with the default settings, ending with the total
// nodes and the speed.
int benchCommand(int argc, char** argv) {
  int adjust = 0;
  const bool modern = argc > 2 && std::string(argv[2]) == "modern";
  const int at = modern ? 3 : 2;
  if (argc > at && !readInt(argv[at], adjust)) {
    std::fprintf(stderr, "usage: kelvo bench [modern] [depth adjustment]\n");
    return ExitBadArguments;
  }
  const auto thread = std::make_unique<SearchThread>();
  auto print = [](const std::string& line) { std::fputs(line.c_str(), stdout); };
  const BenchTotals totals = modern ? runModernBench(*thread, adjust, print) : runBench(*thread, adjust, print);
  if (!totals.loaded) return ExitBadArguments;
  std::printf("\nNodes searched: %lld\n", static_cast<long long>(totals.nodes));
  std::printf("Nodes/second: %lld\n", static_cast<long long>(
                                          totals.milliseconds > 0 ? totals.nodes * 1000 / totals.milliseconds : 0));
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
  Board& board = game.board;
  resetBoard(board);
  if (!fen.empty() && !loadFen(board, fen)) {
    std::fprintf(stderr, "kelvo perft: the position does not load: %s\n", fen.c_str());
    return ExitBadArguments;
  }
  static ScoredMove roots[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, roots, count);
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const Move move = roots[i].move;
    UndoRecord undo;
    if (!makeMove(board, move, undo)) continue;
    const uint64_t nodes = perft(board, depth - 1);
    takeBack(board, move, undo);
    total += nodes;
    std::printf("%s: %llu\n", moveToProtocolText(move).c_str(), static_cast<unsigned long long>(nodes));
  }
  std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "bench") return benchCommand(argc, argv);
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
