// The engine thread: its loop, the message handlers and the new-game reset.
#pragma once

#include <string>

struct EngineMessage;

struct HandleOutcome {
  std::string replyText;
  bool stop = false;
};

// Body of the engine thread; returns when Quit has been handled.
void engineLoop();
// Carries out one message and deletes it.
HandleOutcome handleMessage(EngineMessage* message);
void newGameReset();
