// Process entry: settings, debug log, engine thread, command reader, shutdown.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <thread>

#include "base/output.h"
#include "base/platform.h"
#include "base/settings.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/reporter.h"
#include "frontend/reader.h"
#include "protocol/xboard.h"

namespace {

constexpr int ExitDebugFile = 4;
constexpr int ExitEngineThread = 3;

void engineThreadBody() {
  engineLoop();
  engineThreadFinished();
}

}  // namespace

int main() {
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
