// The thinking line: depth, score, time, nodes and the principal variation.
#include <string>

#include "board/board.h"
#include "engine/state.h"
#include "base/output.h"
#include "search/internal.h"

namespace {

constexpr double DisplayScale = 10.24;  // score units per hundredth of a pawn

bool rootPvChanged() {
  const int length = searcher.pvLength[0];
  if (searcher.printedPvLength != length && length != 0) {
    searcher.printedPvLength = length;
    return true;
  }
  for (int k = 0; k < searcher.printedPvLength; ++k)
    if (!(searcher.printedPv[k].move == searcher.pv[0][k].move)) return true;
  return false;
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

void PrintThinking(bool force) {
  if (rootPvChanged()) force = true;
  const int length = searcher.pvLength[0];
  const Move head = searcher.pv[0][0].move;
  if (!force || length == 0 || head.from == NoSquare || head.raw() == 0) return;

  std::string line = format(" %d %3.0f %d %lld ", searcher.iterationDepth,
                            searcher.pv[0][0].score / DisplayScale, thinkElapsed(),
                            static_cast<long long>(stats.Nodes));
  if (Pondering && !PonderHit) line += moveToProtocolText(searcher.ponderMove) + " ";
  for (int k = 0; k < length; ++k) {
    searcher.printedPv[k] = searcher.pv[0][k];
    line += moveToProtocolText(searcher.pv[0][k].move) + " ";
  }
  line += "\n";
  ConsolePrint(line);
  std::string logged(1, '<');
  logged += trimmed(line);
  logged += '>';
  DebugLog("Think", logged, "\n");
}
