// Every text Kelvo writes in UCI mode: the handshake, the info and bestmove
// lines, and the reader's refusals. Each is a UCI line.
#pragma once

#include <string>

#include "engine/reporter.h"

class UciReporter : public Reporter {
 public:
  std::string protocolModeEntered() override;  // id, options, uciok
  std::string illegalMove(IllegalMoveReason reason, Move attempted) override;
  std::string illegalPosition() override;
  std::string thinking(const ThinkingLine& line) override;
  std::string ready() override;
  std::string bestMove(Move move, Move ponder, bool fromBook) override;
  std::string refused(Refusal what, const std::string& detail) override;
};

UciReporter& uciReporter();

// The score as UCI words it: "cp N" (centipawns, base/score.h) or "mate N"
// (moves; negative when the side to move is mated).
std::string uciScore(int score);

// The reader's texts in UCI mode.
void printUciUnknownCommand(const std::string& line);
void printUciRefused(const std::string& what, const std::string& detail);
void printUciLineTooLong(int maxChars);
