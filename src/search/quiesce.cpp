// Capture search beyond the horizon, with the evaluation stage set by the depth.
#include "board/board.h"
#include "engine/state.h"
#include "search/internal.h"

int Quiesce(int ply, int depthLimit, int alpha, int beta) { return Quiesce(ply, depthLimit, alpha, beta, nullptr); }

namespace {

// The static value at the node's entry: repeated from the record when the
// caller has already evaluated this very position in this stage.
int entryEvaluation(int stage, EvalRecord* record) {
  if (record == nullptr) return evaluate(stage);
  if (record->known && record->stage == stage && makeTakeBackRestores()) return repeatEvaluation(*record);
  return evaluate(stage, *record);
}

}  // namespace

int Quiesce(int ply, int depthLimit, int alpha, int beta, EvalRecord* entryEval) {
  int best = alpha;

  ++stats.Nodes;
  searcher.pvLength[ply] = ply;
  if (ply > searcher.maxPlyReached) searcher.maxPlyReached = ply;
  if ((stats.Nodes & heartbeatMask) == 0) Heartbeat(false);
  if (searcher.stopSearch) return 0;

  const int stage = stageForDepth(depthLimit - ply);
  if (atCapacity(ply)) return evaluate(stage);

  const bool checked = inCheck(board.sideToMove);
  const int first = moveStart[ply];
  if (!checked) {
    const int e = entryEvaluation(stage, entryEval);
    if (e > best) {
      best = e;
      if (e >= beta) return beta;
    }
    generateCaptures(moveStack, moveEnd[ply]);
  } else {
    generateMoves(moveStack, moveEnd[ply]);
  }

  bool legalFound = false;
  const int last = moveEnd[ply];
  if (last > first) {
    followPrevPv(ply);
    SortMoves(first, last - 1);
    moveStart[ply + 1] = moveEnd[ply + 1] = last;

    UndoRecord undo;
    for (int i = first; i < last; ++i) {
      const Move m = moveStack[i].move;
      if (!makeMove(m, undo, checked)) continue;
      const int score = -Quiesce(ply + 1, depthLimit, -beta, -best);
      takeBack(m, undo);
      legalFound = true;
      if (score > best && !searcher.stopSearch) {
        best = score;
        storePv(ply, m, score);
        if (score >= beta) break;
      }
    }
    moveEnd[ply] = moveStart[ply];
  }

  if (!legalFound) {
    if (checked) return matedScore(ply);
    best = evaluate(stage);
  }
  if (board.fiftyCounter >= FiftyMoveLimit) best = 0;
  return best;
}
