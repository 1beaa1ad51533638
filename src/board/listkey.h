// Keys of the piece lists: one random number per list slot and square and
// one per kind and square, so that the exclusive or over the listed pieces
// names the position the lists describe (square 64, a captured entry, and
// the empty kind add nothing).
#pragma once

#include <cstdint>

#include "board/board.h"

struct ListKeyTables {
  uint64_t slot[32][OffBoard + 1];
  uint64_t kind[Empty + 1][OffBoard + 1];
};

namespace listkey_detail {

constexpr uint64_t mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

constexpr ListKeyTables makeListKeyTables() {
  ListKeyTables t{};
  uint64_t n = 1;
  for (int p = 0; p < 32; ++p)
    for (int sq = 0; sq < OffBoard; ++sq) t.slot[p][sq] = mix64(n++);
  for (int k = 0; k < Empty; ++k)
    for (int sq = 0; sq < OffBoard; ++sq) t.kind[k][sq] = mix64(n++);
  return t;
}

}  // namespace listkey_detail

inline constexpr ListKeyTables ListKeys = listkey_detail::makeListKeyTables();

// Piece material of the lists: knights, bishops, rooks and queens.
constexpr int ListMaterialOf[Empty + 1] = {0, 4272, 4472, 6120, 15000, 0, 0};

inline uint64_t listKeyOf(int slot, int square, int kind) {
  return ListKeys.slot[slot][square] ^ ListKeys.kind[kind][square];
}
