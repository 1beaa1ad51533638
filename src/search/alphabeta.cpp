// Full-width negamax search with null move, quiescence probe, history and PV.
#include "board/board.h"
#include "search/internal.h"

void SearchThread::MakeNullMove(UndoRecord& undo) { makeNullMove(board, undo); }

void SearchThread::TakeBackNullMove(const UndoRecord& undo) { takeBackNullMove(board, undo); }

// One quicksort partition of moveStack[lo..hi], descending by score:
// afterwards [lo, left] scores at least as high as [right, hi], and the
// entries between hold the pivot's score. Its swaps fix the order of equal
// scores. Marks that go with the entries (flags[k] with moveStack[k]) are
// swapped alike.
inline void SearchThread::partitionRange(int lo, int hi, int& left, int& right, uint8_t* flags) {
  const int pivot = moveStack[(lo + hi) / 2].score;
  int i = lo;
  int j = hi;
  while (i <= j) {
    while (moveStack[i].score > pivot && i < hi) ++i;
    while (moveStack[j].score < pivot && j > lo) --j;
    if (i <= j) {
      const ScoredMove t = moveStack[i];
      moveStack[i] = moveStack[j];
      moveStack[j] = t;
      if (flags != nullptr) {
        const uint8_t f = flags[i];
        flags[i] = flags[j];
        flags[j] = f;
      }
      ++i;
      --j;
    }
  }
  left = j;
  right = i;
}

void SearchThread::SortMoves(int lo, int hi) {
  int left;
  int right;
  partitionRange(lo, hi, left, right, nullptr);
  if (lo < left) SortMoves(lo, left);
  if (right < hi) SortMoves(right, hi);
}

void SearchThread::SortPlayable(int lo, int hi) {
  // Marked entries of distinct scores end in the order of their scores,
  // wherever the others go: they are sorted among their own places. Ties
  // among them take the partitions.
  constexpr int MaxDirect = 8;
  int place[MaxDirect];
  ScoredMove entry[MaxDirect];
  int marked = 0;
  for (int k = lo; k <= hi; ++k) {
    if (!playableAt[k]) continue;
    if (marked == MaxDirect) {
      marked = MaxDirect + 1;
      break;
    }
    place[marked] = k;
    entry[marked++] = moveStack[k];
  }
  if (marked < 2) return;
  bool tied = marked > MaxDirect;
  for (int a = 1; a < marked && !tied; ++a) {
    const ScoredMove e = entry[a];
    int b = a;
    for (; b > 0 && entry[b - 1].score < e.score; --b) entry[b] = entry[b - 1];
    tied = b > 0 && entry[b - 1].score == e.score;
    entry[b] = e;
  }
  if (!tied) {
    for (int a = 0; a < marked; ++a) moveStack[place[a]] = entry[a];
    return;
  }
  int left;
  int right;
  partitionRange(lo, hi, left, right, playableAt);
  if (lo < left) SortPlayable(lo, left);
  if (right < hi) SortPlayable(right, hi);
}

int SearchThread::AlphaBeta(int ply, int depthLimit, int alpha, int beta, bool nullAllowed) {
  int best = alpha;

  ++stats.Nodes;
  searcher.pvLength[ply] = ply;
  if (ply > searcher.maxPlyReached) searcher.maxPlyReached = ply;
  if ((stats.Nodes & pollMask) == 0) Heartbeat(true);
  if (searcher.stopSearch) return 0;
  if (atCapacity(ply)) return evaluator.evaluate(board, stageForDepth(depthLimit - ply));

  const bool checked = inCheck(board, board.sideToMove);
  EvalRecord probeEval;  // the quiescence probe's entry evaluation, reused at the horizon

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

  if (ply >= depthLimit) return Quiesce(ply, depthLimit, alpha, beta, &probeEval);

  bool legalFound = false;
  const int first = moveStart[ply];
  generateMoves(board, moveStack, moveEnd[ply], &historyTable);
  int last = moveEnd[ply];
  if (last > first) {
    ++stats.NodesExpanded;
    if (ply == 0) {
      last = moveEnd[0] = searchMoves.keepListed(moveStack, first, last);
      searcher.rootMoveCount = last - first;
    }
    followPrevPv(ply);
    NodeMoves moves(*this, first, last);
    moveStart[ply + 1] = moveEnd[ply + 1] = last;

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

      if (score > best && !searcher.stopSearch) {
        historyTable[m.from][m.to] += 100 - ply;
        best = score;
        storePv(ply, m, score);
        if (score >= beta) break;
      }
    }
    moveEnd[ply] = moveStart[ply];
  }

  if (!legalFound) best = checked ? matedScore(ply) : 0;
  if (board.fiftyCounter >= FiftyMoveLimit) best = 0;
  return best;
}
