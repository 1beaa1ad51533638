// Move ordering: the quicksort of a node's moves by score, and the partial
// sort of a node in check that orders only the moves that may answer it.
#include "search/internal.h"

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
