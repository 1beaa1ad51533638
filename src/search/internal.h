// Pieces shared by the search units: the heartbeat, the evaluation stage by depth
// and the capacity guard.
#pragma once

#include "base/settings.h"
#include "eval/eval.h"
#include "search/search.h"

constexpr int PvMoveScore = 9999999;   // ordering score of the previous PV's move
constexpr int InfiniteScore = 1000000;  // full-window bound and empty PV filler
constexpr int MatedAtPly0 = -101 * 1024;  // side to move mated at ply p: MatedAtPly0 + 1024 p
constexpr int NullReduction = 3;
constexpr int NullWindow = 1024;
constexpr int FiftyMoveLimit = 100;
constexpr uint8_t NoSquare = 255;  // from-square of "no move"

inline int matedScore(int ply) { return (ply - 101) * 1024; }

// Polls the command queue and the clock; prints a thinking line first when called
// from an AlphaBeta node.
[[gnu::cold, gnu::noinline]] void Heartbeat(bool fromAlphaBeta);

// Quiesce with the record of its entry evaluation: an unknown record is filled
// in, a known one of the same position is repeated instead of evaluated again.
int Quiesce(int ply, int depthLimit, int alpha, int beta, EvalRecord* entryEval);

// Stage of the static evaluation for a node with d plies left to the horizon.
inline int stageForDepth(int d) {
  if (d < settings.FastEvalDepth) return Fast;
  if (d < settings.MediumEvalDepth) return Medium;
  return Complete;
}

// True when the node must not generate: its children would pass the last ply,
// or the move stack could not hold another full move list.
inline bool atCapacity(int ply) {
  return ply >= searchLimits.plyLimit ||
         searchLimits.stackLimit - moveEnd[ply] < MaxMovesPerPosition;
}

// Gives the previous iteration's PV move at this ply the top ordering score,
// and ends PV following once the node lies beyond that PV.
inline void followPrevPv(int ply) {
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

// Entries of the move stack that may be legal (1) or are certainly not (0).
extern uint8_t playableAt[MoveStackSize];
// Puts the entries of the range in SortMoves' order as far as the order among
// the marked ones goes: a range holding fewer than two of them is left as
// it is, since where they stand among the others does not matter.
void SortPlayable(int lo, int hi);

// The moves of a node in the order SortMoves gives them. When one move alone
// has the highest score it comes first in that order, so the sort waits until
// a second move is wanted: a cutoff by the first move needs none.
class NodeMoves {
 public:
  NodeMoves(int first, int last) : first_(first), last_(last), lead_(soleBest(first, last)) {
    if (lead_ < 0) sortAll();
  }

  Move at(int i) {
    if (!sorted_ && i > first_) sortAll();
    return sorted_ ? moveStack[i].move : moveStack[lead_].move;
  }

  // The index of the highest score when no other move has it, else -1.
  static int soleBest(int first, int last) {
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
    SortMoves(first_, last_ - 1);
    sorted_ = true;
  }

  int first_;
  int last_;
  int lead_;
  bool sorted_ = false;
};

// Makes m the best move of this ply with the line below it.
inline void storePv(int ply, Move m, int score) {
  PvEntry* row = searcher.pv[ply];
  row[ply].move = m;
  row[ply].score = score;
  const PvEntry* below = searcher.pv[ply + 1];
  const int end = searcher.pvLength[ply + 1];
  for (int k = ply + 1; k < end; ++k) row[k] = below[k];
  searcher.pvLength[ply] = end;
  if (ply == 0 && searcher.followPv && !(m == searcher.prevPv[0].move)) searcher.followPv = false;
}

// Empties the PV tables and the printed line before a search.
void clearPvTables();

// After a stop: puts the previous iteration's PV back when the interrupted one
// found none or had passed about half of the root moves.
void restorePvAfterStop();
