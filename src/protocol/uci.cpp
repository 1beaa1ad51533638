#include "protocol/uci.h"

#include "base/output.h"
#include "base/score.h"
#include "base/settings.h"
#include "engine/game.h"
#include "engine/uci.h"
#include "search/tt.h"
#include "protocol/printing.h"

std::string uciScore(int score) {
  const int moves = movesToMate(score);
  if (moves != 0) return format("mate %d", moves);
  return format("cp %.0f", scoreInCentipawns(score));
}

std::string UciReporter::protocolModeEntered() {
  std::string text = "id name Kelvo 1.22\nid author the Kelvo developers\n";
  text += format("option name Ponder type check default %s\n", game.UciPonder ? "true" : "false");
  text += format("option name OwnBook type check default %s\n", game.UciOwnBook ? "true" : "false");
  text += "option name Book type string default " + settings.bookPath + "\n";
  text += format("option name Style type combo default %s var Classic var Modern\n",
                 settings.style == SearchStyle::Modern ? "Modern" : "Classic");
  text += format("option name Hash type spin default %d min 1 max %d\n", settings.Hash, PositionTable::MaxMegabytes);
  text += format("option name Threads type spin default %d min 1 max %d\n", settings.Threads, maxThreads());
  text += "option name Clear Hash type button\n";
  for (const UciSpinOption& o : uciSpinOptions())
    text += format("option name %s type spin default %d min %d max %d\n", o.name, settings.*o.field, o.min, o.max);
  text += "uciok\n";
  // A console prompt may still stand on the line.
  RawPrintLine(text);
  return text;
}

std::string UciReporter::illegalMove(IllegalMoveReason, Move attempted) {
  return say("info string illegal move " + moveToProtocolText(attempted) + "\n");
}

std::string UciReporter::illegalPosition() { return say("info string illegal position\n"); }

std::string UciReporter::thinking(const ThinkingLine& line) {
  const long long ms = static_cast<long long>(line.centiseconds) * 10;
  const long long nodes = static_cast<long long>(line.nodes);
  std::string text = format("info depth %d score %s time %lld nodes %lld", line.depth, uciScore(line.score).c_str(),
                            ms, nodes);
  if (ms > 0) text += format(" nps %lld", nodes * 1000 / ms);
  if (line.hashfull >= 0) text += format(" hashfull %d", line.hashfull);
  text += " pv";
  for (int k = 0; k < line.pvLength; ++k) {
    text += ' ';
    text += moveToProtocolText(line.pv[k].move);
  }
  text += "\n";
  return sayThinking(text);
}

std::string UciReporter::ready() { return say("readyok\n"); }

std::string UciReporter::bestMove(Move move, Move ponder, bool fromBook) {
  std::string text = fromBook ? "info string book move\n" : "";
  text += "bestmove " + (move.isNone() ? std::string("0000") : moveToProtocolText(move));
  if (!move.isNone() && !ponder.isNone()) text += " ponder " + moveToProtocolText(ponder);
  text += "\n";
  return say(text);
}

std::string UciReporter::refused(Refusal what, const std::string& detail) {
  switch (what) {
    case Refusal::Position:
      return say("info string refused position (last position kept): " + detail + "\n");
    case Refusal::Move:
      return say("info string refused illegal move (last position kept): " + detail + "\n");
    case Refusal::Option:
      return say("info string refused unknown option: " + detail + "\n");
    default:
      return say("info string refused option value: " + detail + "\n");
  }
}

UciReporter& uciReporter() {
  static UciReporter reporter;
  return reporter;
}

void printUciUnknownCommand(const std::string& line) { ConsolePrint("info string unknown command: " + line + "\n"); }

void printUciRefused(const std::string& what, const std::string& detail) {
  ConsolePrint("info string refused " + what + ": " + detail + "\n");
}

void printUciLineTooLong(int maxChars) {
  ConsolePrint(format("info string refused a line longer than %d characters\n", maxChars));
}
