// Full-width negamax search with null move, quiescence probe, history and PV.
#include "board/board.h"
#include "search/internal.h"

void SearchThread::MakeNullMove(UndoRecord& undo) { makeNullMove(board, undo); }

void SearchThread::TakeBackNullMove(const UndoRecord& undo) { takeBackNullMove(board, undo); }

// The steps of a node, in the order it takes them:
//  1. count the node, poll, stop when told or at the last ply;
//  2. near the horizon, a quiescence probe above beta ends the node;
//     further from it, a null move that still fails high does;
//  3. at the horizon, the quiescence search;
//  4. generate and order the moves (the previous PV's move first);
//  5. search each legal move, a repetition scoring a draw;
//  6. a move that raises the score earns a history bonus and enters the PV,
//     and one at beta or above cuts the node off;
//  7. no legal move: mate or stalemate; the fifty-move rule draws.
int SearchThread::AlphaBeta(int ply, int depthLimit, int alpha, int beta, bool nullAllowed) {
  int best = alpha;

  // Step 1. The node, the poll and the capacity guard.
  ++stats.Nodes;
  searcher.pvLength[ply] = ply;
  if (ply > searcher.maxPlyReached) searcher.maxPlyReached = ply;
  if ((stats.Nodes & pollMask) == 0) Heartbeat(true);
  if (searcher.stopSearch) return 0;
  if (atCapacity(ply)) return evaluator.evaluate(board, stageForDepth(depthLimit - ply));

  const bool checked = inCheck(board, board.sideToMove);
  EvalRecord probeEval;  // the quiescence probe's entry evaluation, reused at the horizon

  // Step 2. The quiescence probe near the horizon, the null move further from it.
  if (!checked && ply > settings.NullDepthStart) {
    if (depthLimit - ply < settings.NullDepthEnd) {
      const int margin = beta + settings.QSkipMargin;
      if (Quiesce(ply, depthLimit, beta, margin, &probeEval) >= margin) {
        ++stats.QSkips;
        return beta;
      }
    } else if (nullAllowed) {
      UndoRecord nullUndo;
      MakeNullMove(nullUndo);
      const int v = -AlphaBeta(ply, depthLimit - NullReduction, -beta, NullWindow - beta, false);
      TakeBackNullMove(nullUndo);
      searcher.pvLength[ply] = ply;
      if (v >= beta) {
        ++stats.NullSkips;
        return beta;
      }
    }
  }

  // Step 3. The horizon.
  if (ply >= depthLimit) return Quiesce(ply, depthLimit, alpha, beta, &probeEval);

  // Step 4. The moves, in order.
  bool legalFound = false;
  const int first = moveStart[ply];
  generateMoves(board, moveStack, moveEnd[ply], &historyTable);
  int last = moveEnd[ply];
  if (last > first) {
    ++stats.NodesExpanded;
    if (ply == 0) {
      last = moveEnd[0] = searchMoves.keepListed(moveStack, first, last);
      if (excludedMoves.count > 0) last = moveEnd[0] = excludedMoves.dropListed(moveStack, first, last);
      searcher.rootMoveCount = last - first;
    }
    followPrevPv(ply);
    NodeMoves moves(*this, first, last);
    moveStart[ply + 1] = moveEnd[ply + 1] = last;

    // Step 5. Each legal move.
    UndoRecord undo;
    for (int i = first; i < last; ++i) {
      const Move m = moves.at(i);
      if (!makeMove(board, m, undo, checked)) continue;
      int score;
      if (inRepeatList(board)) {
        score = 0;
        searcher.pvLength[ply + 1] = ply + 1;
      } else {
        score = -AlphaBeta(ply + 1, depthLimit, -beta, -best, nullAllowed);
      }
      takeBack(board, m, undo);
      if (ply == 0) searcher.rootMovesLeft = last - 1 - i;
      ++stats.MovesSearched;
      legalFound = true;

      // Step 6. A better move: history, PV, cutoff.
      if (score > best && !searcher.stopSearch) {
        historyTable[m.from][m.to] += historyBonus(ply);
        best = score;
        storePv(ply, m, score);
        if (score >= beta) break;
      }
    }
    moveEnd[ply] = moveStart[ply];
  }

  // Step 7. Mate, stalemate and the fifty-move rule.
  if (!legalFound) best = checked ? matedScore(ply) : 0;
  if (board.fiftyCounter >= FiftyMoveLimit) best = 0;
  return best;
}
