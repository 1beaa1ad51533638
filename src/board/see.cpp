// Static exchange evaluation on one square with the swap list.
#include "board/see.h"

#include "board/attackers.h"

namespace {

// A pawn reaching the first or last row becomes a queen.
inline bool promotes(int kind, int sq) { return kind == Pawn && (rowOf(sq) == 0 || rowOf(sq) == 7); }

constexpr int PromotionGain = ExchangeValue[Queen] - ExchangeValue[Pawn];

// Longest exchange: every piece of both sides.
constexpr int MaxExchange = 34;

}  // namespace

int staticExchange(const Position& pos, Move m) {
  if (m.bits & Castle) return 0;
  const int from = m.from;
  const int to = m.to;
  int side = pos.color[from];
  if (side != Light && side != Dark) return 0;
  uint64_t all = (pos.occupied[Light] | pos.occupied[Dark]) & ~squareBit(from);
  int gain[MaxExchange];
  int onSquare = pos.piece[from];  // the piece that now stands on the square
  if (m.bits & EnPassant) {
    gain[0] = ExchangeValue[Pawn];
    all &= ~squareBit(side == Light ? to + 8 : to - 8);
  } else {
    gain[0] = ExchangeValue[pos.piece[to]];
  }
  if (m.bits & Promotion) {
    onSquare = m.promote;
    gain[0] += ExchangeValue[onSquare] - ExchangeValue[Pawn];
  }
  all |= squareBit(to);
  int depth = 0;
  for (;;) {
    side ^= 1;
    const uint64_t attackers = attackersOf(pos, to, all);
    const uint64_t ours = attackers & pos.occupied[side];
    if (ours == 0 || depth + 1 >= MaxExchange) break;
    int kind = Pawn;
    while (!(ours & pos.kindSquares[kind])) ++kind;
    // The King takes only when nothing of the other side attacks the square.
    if (kind == King && (attackers & pos.occupied[side ^ 1]) != 0) break;
    ++depth;
    gain[depth] = ExchangeValue[onSquare] - gain[depth - 1];
    onSquare = kind;
    if (promotes(kind, to)) {
      gain[depth] += PromotionGain;
      onSquare = Queen;
    }
    // Taking wins this side no more than stopping, whatever follows.
    if (gain[depth] <= -gain[depth - 1]) break;
    const uint64_t chosen = ours & pos.kindSquares[kind];
    all &= ~(chosen & (0 - chosen));
  }
  for (; depth > 0; --depth) gain[depth - 1] = -(-gain[depth - 1] > gain[depth] ? -gain[depth - 1] : gain[depth]);
  return gain[0];
}

bool seeAtLeast(const Position& pos, Move m, int threshold) { return staticExchange(pos, m) >= threshold; }
