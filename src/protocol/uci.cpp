#include "protocol/uci.h"

#include <algorithm>

#include "base/output.h"
#include "base/score.h"
#include "base/settings.h"
#include "engine/options.h"
#include "protocol/printing.h"

std::string uciScore(int score) {
  const int moves = movesToMate(score);
  if (moves != 0) return format("mate %d", moves);
  return format("cp %.0f", scoreInCentipawns(score));
}

namespace {

std::string uciOptionType(const EngineOption& o) {
  switch (o.kind) {
    case OptionKind::Check: return " type check default " + o.value;
    case OptionKind::Spin: return format(" type spin default %s min %d max %d", o.value.c_str(), o.min, o.max);
    case OptionKind::Combo: {
      std::string text = " type combo default " + o.value;
      for (const std::string& choice : o.choices) text += " var " + choice;
      return text;
    }
    case OptionKind::Button: return " type button";
    default: return " type string default " + o.value;
  }
}

}  // namespace

std::string UciReporter::protocolModeEntered() {
  std::string text = "id name Kelvo 1.22\nid author the Kelvo developers\n";
  for (const EngineOption& o : engineOptions(settings)) text += "option name " + o.name + uciOptionType(o) + "\n";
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
  // One of several lines names its rank and the depth its search reached.
  std::string text = line.multiPv > 0 ? format("info multipv %d depth %d seldepth %d", line.multiPv, line.depth,
                                               std::max(line.selDepth, line.depth))
                                      : format("info depth %d", line.depth);
  text += format(" score %s time %lld nodes %lld", uciScore(line.score).c_str(), ms, nodes);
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
    case Refusal::SearchMove:
      return say("info string refused search move (not legal here): " + detail + "\n");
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
