// The thinking line: depth, score, time, nodes and the principal variation,
// handed to the caller's hook for wording.
#include "search/internal.h"

bool SearchThread::rootPvChanged() {
  const int length = searcher.pvLength[0];
  if (searcher.printedPvLength != length && length != 0) {
    searcher.printedPvLength = length;
    return true;
  }
  for (int k = 0; k < searcher.printedPvLength; ++k)
    if (!(searcher.printedPv[k].move == searcher.pv[0][k].move)) return true;
  return false;
}

// How many moves of the line can be played one after the other from the root.
// The PV table can keep moves of an earlier line at deeper plies; the printed
// line stops before the first that does not fit. The board may stand inside
// the search tree and is put back exactly as it was.
int SearchThread::playableLength(const PvEntry* line, int length) {
  const Position inTree = board;
  static_cast<Position&>(board) = searcher.rootPosition;
  int k = 0;
  for (UndoRecord undo; k < length; ++k) {
    const Move m = line[k].move;
    Move found;
    if (!findMove(board, m.from, m.to, m.promote, found) || !(found == m) || !makeMove(board, found, undo)) break;
  }
  static_cast<Position&>(board) = inTree;
  return k;
}

namespace {

// Mates found within this many plies are told as mates; beyond it a mate score
// could not be told from a lopsided evaluation.
constexpr int MateReportPlies = 40;

}  // namespace

int movesToMate(int score) {
  const int magnitude = score < 0 ? -score : score;
  const int ply = (MateAtPly0 - magnitude) / MatePlyStep;  // where the mated side has no move
  if (ply < 1 || ply > MateReportPlies || -matedScore(ply) != magnitude) return 0;
  const int moves = (ply + 1) / 2;
  return score > 0 ? moves : -moves;
}

void SearchThread::PrintThinking(bool force) {
  // A search ended by a command is left unplayed; the command (a move, a new
  // position) comes next, so the interrupted line would describe a position
  // the interface has already left.
  if (searchAborted) return;
  // Several lines are printed together once an iteration has found them all.
  if (linesWanted > 0) {
    if (force && !searcher.stopSearch) printLines(completeLines);
    return;
  }
  if (rootPvChanged()) force = true;
  const int length = searcher.pvLength[0];
  const Move head = searcher.pv[0][0].move;
  if (!force || length == 0 || head.isNone() || head.raw() == 0) return;

  for (int k = 0; k < length; ++k) searcher.printedPv[k] = searcher.pv[0][k];
  const int playable = playableLength(searcher.pv[0], length);
  if (playable == 0) return;
  const ThinkingLine line{searcher.iterationDepth, searcher.pv[0][0].score, thinkElapsed(), stats.Nodes,
                          Pondering && !PonderHit, searcher.ponderMove, searcher.pv[0], playable,
                          searcher.hashfull};
  if (searchHooks.thinking) searchHooks.thinking(line);
}
