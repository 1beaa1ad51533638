// Pieces shared by the search units: the heartbeat, the evaluation stage by depth
// and the capacity guard.
#pragma once

#include "base/score.h"
#include "base/settings.h"
#include "eval/eval.h"
#include "search/search.h"

constexpr int PvMoveScore = 9999999;   // ordering score of the previous PV's move
constexpr int InfiniteScore = 1000000;  // full-window bound and empty PV filler
constexpr int NullReduction = 3;
constexpr int NullWindow = PawnScore;
constexpr int FiftyMoveLimit = 100;
// A move that raises a node's score gains HistoryBonusAtRoot less the ply in
// its history entry: moves that win near the root weigh more.
constexpr int HistoryBonusAtRoot = 100;
inline int historyBonus(int ply) { return HistoryBonusAtRoot - ply; }

// Passes the turn: the other side to move, no en passant square (kept in undo).
inline void makeNullMove(Board& board, UndoRecord& undo) {
  undo.enPassantSquare = board.enPassantSquare;
  board.enPassantSquare = -1;
  board.sideToMove ^= 1;
}

inline void takeBackNullMove(Board& board, const UndoRecord& undo) {
  board.sideToMove ^= 1;
  board.enPassantSquare = undo.enPassantSquare;
}

// Stage of the static evaluation for a node with d plies left to the horizon.
inline int stageForDepth(int d) {
  if (d < settings.FastEvalDepth) return Fast;
  if (d < settings.MediumEvalDepth) return Medium;
  return Complete;
}

// True when the node must not generate: its children would pass the last ply,
// or the move stack could not hold another full move list.
inline bool SearchThread::atCapacity(int ply) const {
  return ply >= searchLimits.plyLimit ||
         searchLimits.stackLimit - moveEnd[ply] < MaxMovesPerPosition;
}

// Gives the previous iteration's PV move at this ply the top ordering score,
// and ends PV following once the node lies beyond that PV.
inline void SearchThread::followPrevPv(int ply) {
  if (searcher.followPv && ply >= searcher.prevPvLength) searcher.followPv = false;
  if (!searcher.followPv) return;
  const Move target = searcher.prevPv[ply].move;
  for (int i = moveStart[ply]; i < moveEnd[ply]; ++i) {
    if (moveStack[i].move == target) {
      moveStack[i].score = PvMoveScore;
      break;
    }
  }
}

// The moves of a node in the order SortMoves gives them. When one move alone
// has the highest score it comes first in that order, so the sort waits until
// a second move is wanted: a cutoff by the first move needs none.
class NodeMoves {
 public:
  NodeMoves(SearchThread& thread, int first, int last)
      : thread_(thread), first_(first), last_(last), lead_(soleBest(thread.moveStack, first, last)) {
    if (lead_ < 0) sortAll();
  }

  Move at(int i) {
    if (!sorted_ && i > first_) sortAll();
    return sorted_ ? thread_.moveStack[i].move : thread_.moveStack[lead_].move;
  }

  // The index of the highest score when no other move has it, else -1.
  static int soleBest(const ScoredMove* moveStack, int first, int last) {
    int best = first;
    bool shared = false;
    for (int i = first + 1; i < last; ++i) {
      if (moveStack[i].score > moveStack[best].score) {
        best = i;
        shared = false;
      } else if (moveStack[i].score == moveStack[best].score) {
        shared = true;
      }
    }
    return shared ? -1 : best;
  }

 private:
  void sortAll() {
    thread_.SortMoves(first_, last_ - 1);
    sorted_ = true;
  }

  SearchThread& thread_;
  int first_;
  int last_;
  int lead_;
  bool sorted_ = false;
};

// Makes m the best move of this ply with the line below it.
inline void SearchThread::storePv(int ply, Move m, int score) {
  PvEntry* row = searcher.pv[ply];
  row[ply].move = m;
  row[ply].score = score;
  const PvEntry* below = searcher.pv[ply + 1];
  const int end = searcher.pvLength[ply + 1];
  for (int k = ply + 1; k < end; ++k) row[k] = below[k];
  searcher.pvLength[ply] = end;
  if (ply == 0 && searcher.followPv && !(m == searcher.prevPv[0].move)) searcher.followPv = false;
}
