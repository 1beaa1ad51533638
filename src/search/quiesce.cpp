// Capture search beyond the horizon, with the evaluation stage set by the depth.
#include "board/board.h"
#include "search/internal.h"

int SearchThread::Quiesce(int ply, int depthLimit, int alpha, int beta) {
  return Quiesce(ply, depthLimit, alpha, beta, nullptr);
}

namespace {

// The record holds an evaluation of this very position in this stage (so it
// was not in check either), made by the caller's probe or at this node's entry,
// and no make since has failed to restore its position.
bool repeatsRecord(const Board& board, int stage, const EvalRecord* record) {
  return record != nullptr && record->known && record->stage == stage && makeTakeBackRestores(board);
}

}  // namespace

// Makes m when legal and searches it, raising best and legalFound; true on a cutoff.
[[gnu::always_inline]] inline bool SearchThread::tryMove(Move m, bool moverInCheck, int ply, int depthLimit, int beta,
                                                         int& best, bool& legalFound, UndoRecord& undo) {
  if (!makeMove(board, m, undo, moverInCheck)) return false;
  const int score = -Quiesce(ply + 1, depthLimit, -beta, -best);
  takeBack(board, m, undo);
  legalFound = true;
  if (score > best && !searcher.stopSearch) {
    best = score;
    storePv(ply, m, score);
    if (score >= beta) return true;
  }
  return false;
}

// The moves of a node in check, moveStack[moveStart[ply], moveEnd[ply]), in
// the node's order; returns the best score from best on and sets legalFound
// when a move was legal. Most are not: only the moves that may answer the
// check are made, and only their order among themselves is worked out.
[[gnu::noinline]] int SearchThread::searchEvasions(int ply, int depthLimit, int beta, int best, bool& legalFound) {
  const int first = moveStart[ply];
  const int last = moveEnd[ply];
  UndoRecord undo;
  auto play = [&](Move m) { return tryMove(m, true, ply, depthLimit, beta, best, legalFound, undo); };
  const CheckAnswers answers = checkAnswers(board);
  for (int i = first; i < last; ++i) playableAt[i] = answers.mayAnswer(moveStack[i].move) ? 1 : 0;
  // A sole best move comes first, sorted or not.
  const int lead = NodeMoves::soleBest(moveStack, first, last);
  if (lead >= 0 && playableAt[lead] && play(moveStack[lead].move)) return best;
  if (lead >= 0) playableAt[lead] = 0;
  SortPlayable(first, last - 1);
  for (int i = first; i < last; ++i)
    if (playableAt[i] && play(moveStack[i].move)) break;
  return best;
}

// The steps of a node, in the order it takes them:
//  1. count the node, poll, stop when told or at the last ply;
//  2. check: a repeated evaluation of this position is not in check;
//  3. not in check: the static evaluation stands pat, at beta or above it
//     ends the node; then the captures are generated; in check, every move;
//  4. search the captures in order, or the moves that may answer the check;
//  5. no legal move: mated in check, else the entry evaluation; the
//     fifty-move rule draws.
int SearchThread::Quiesce(int ply, int depthLimit, int alpha, int beta, EvalRecord* entryEval) {
  int best = alpha;

  // Step 1. The node, the poll and the capacity guard.
  ++stats.Nodes;
  searcher.pvLength[ply] = ply;
  if (ply > searcher.maxPlyReached) searcher.maxPlyReached = ply;
  if ((stats.Nodes & pollMask) == 0) Heartbeat(false);
  if (searcher.stopSearch) return 0;

  const int stage = stageForDepth(depthLimit - ply);
  if (atCapacity(ply)) return evaluator.evaluate(board, stage);
  const EvalProbe probe = evaluator.prefetchEvaluation(board, stage);

  // Step 2. In check, unless the entry evaluation is repeated.
  EvalRecord ownRecord;
  EvalRecord& record = entryEval != nullptr ? *entryEval : ownRecord;
  const bool repeat = repeatsRecord(board, stage, &record);
  const bool checked = !repeat && inCheck(board, board.sideToMove);
  const int first = moveStart[ply];
  // Step 3. Stand pat and the captures, or every move in check.
  if (!checked) {
    const int e = repeat ? evaluator.repeatEvaluation(record) : evaluator.evaluateInSearch(board, probe, record);
    if (e > best) {
      best = e;
      if (e >= beta) return beta;
    }
    generateCaptures(board, moveStack, moveEnd[ply]);
  } else {
    generateMoves(board, moveStack, moveEnd[ply], &historyTable);
  }

  // Step 4. The captures in order, or the answers to the check.
  bool legalFound = false;
  const int last = moveEnd[ply];
  if (last > first) {
    followPrevPv(ply);
    moveStart[ply + 1] = moveEnd[ply + 1] = last;

    if (checked) {
      best = searchEvasions(ply, depthLimit, beta, best, legalFound);
    } else {
      NodeMoves moves(*this, first, last);
      UndoRecord undo;
      for (int i = first; i < last; ++i)
        if (tryMove(moves.at(i), false, ply, depthLimit, beta, best, legalFound, undo)) break;
    }
    moveEnd[ply] = moveStart[ply];
  }

  // Step 5. Mated, the entry evaluation, and the fifty-move rule.
  if (!legalFound) {
    if (checked) return matedScore(ply);
    // The position is the one evaluated at the entry once the captures are taken back.
    best = repeatsRecord(board, stage, &record) ? evaluator.repeatEvaluation(record)
                                                : evaluator.evaluateInSearch(board, probe);
  }
  if (board.fiftyCounter >= FiftyMoveLimit) best = 0;
  return best;
}
