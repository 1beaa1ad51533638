// The engine thread: its loop, the message handlers and the new-game reset.
#pragma once

#include <string>

struct EngineMessage;

struct HandleOutcome {
  std::string replyText;
  bool stop = false;
};

// Budget of analysis and pondering, in centiseconds (ten hours): a message ends them.
constexpr int ThinkForeverBudget = 3600000;

// Body of the engine thread; returns when Quit has been handled.
void engineLoop();
// Carries out one message and deletes it.
HandleOutcome handleMessage(EngineMessage* message);
void newGameReset();
// Times make, evaluate and take back in the current position and sets heartbeatMask
// (part of newGameReset; open for tests and tools).
void calibrateHeartbeat();
