// The UCI side of the engine: its messages, the options it offers and the
// search a "go" starts, mapped onto the engine's own position, game record,
// time allocation and search limits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "engine/engine.h"
#include "engine/message.h"

class Reporter;

// "uci" in console mode: the reporter to use from now on, installed on the engine thread.
struct UciModeMessage : EngineMessage {
  explicit UciModeMessage(Reporter* r) : EngineMessage(UciMode), reporter(r) {}
  Reporter* reporter;
};

// Posts "uci" and waits until the engine thread has written the handshake, so
// that nothing the reader writes comes before "uciok". The reader's call.
void postUciHandshake(Reporter* reporter);

// One move of "position ... moves": the text as sent and, when it has a
// coordinate move's form, its squares and promotion kind (-1 without a letter).
struct UciPositionMove {
  std::string text;
  bool parsed = false;
  int from = 0, to = 0, promote = -1;
};

// The moves' legality is the engine's to judge, after the position's.
struct UciPositionMessage : EngineMessage {
  UciPositionMessage() : EngineMessage(UciPosition) {}
  bool startPosition = true;  // else fenText
  std::vector<UciPositionMove> moves;
};

// Longest time a "go" line may give, in milliseconds (about eleven days): the
// reader clamps larger values to it, and negative ones (no time left) to 0.
constexpr int64_t UciLongestTime = 1000000000;

// Milliseconds as the interface sends them, clamped to 0..UciLongestTime; -1
// where the "go" line has no value.
struct UciGoMessage : EngineMessage {
  UciGoMessage() : EngineMessage(UciGo) {}
  int64_t whiteTime = -1, blackTime = -1, whiteIncrement = 0, blackIncrement = 0;
  int movesToGo = 0;
  int64_t moveTime = -1;
  int depth = 0;
  int64_t nodes = 0;
  int mate = 0;  // moves
  std::vector<std::string> searchMoves;  // as sent
  bool infinite = false;
  bool ponder = false;
};

struct UciOptionMessage : EngineMessage {
  UciOptionMessage() : EngineMessage(UciSetOption) {}
  std::string name;
  std::string value;
};

// The most threads the modern search may take: the machine's cores.
int maxThreads();

// The loop's decision: a "go" waits to be searched.
bool uciSearchPending();
// Searches the "go" (or answers from the book) and reports the best move; a
// ponder or infinite search that ends by itself keeps its move until "stop"
// or "ponderhit".
void uciThink();
// Carries out the options that waited for the end of a search.
void applyDeferredOptions();

HandleOutcome uciMode(const EngineMessage& m);
HandleOutcome uciNewGame(const EngineMessage& m);
HandleOutcome uciIsReady(const EngineMessage& m);
HandleOutcome uciPosition(const EngineMessage& m);
HandleOutcome uciGo(const EngineMessage& m);
HandleOutcome uciStop(const EngineMessage& m);
HandleOutcome uciPonderHit(const EngineMessage& m);
HandleOutcome uciSetOption(const EngineMessage& m);
