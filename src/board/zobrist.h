// Position keys: 64-bit numbers, one per piece on a square, side, castling
// field and en passant file, whose exclusive or names a position. Computed in
// full from a position, or from the key before a move for the position after
// it, without making the move.
#pragma once

#include <cstdint>

#include "board/board.h"

struct ZobristTables {
  uint64_t piece[2][6][64];  // by colour, kind and square
  uint64_t darkToMove;
  // By the castling field's six bits: the four rights and the two castled
  // marks, which the evaluation reads, so that one key never stands for two
  // evaluations. Within one game the marks never split a repetition: a side
  // that has castled has lost the rights it had before.
  uint64_t castling[64];
  uint64_t enPassantFile[8];
};

namespace zobrist_detail {

// A fixed-seed generator (splitmix64): the same keys on every build.
constexpr uint64_t next(uint64_t& state) {
  uint64_t x = (state += 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

constexpr ZobristTables makeZobristTables() {
  ZobristTables t{};
  uint64_t state = 0x4B656C766F4B6579ull;
  for (auto& colour : t.piece)
    for (auto& kind : colour)
      for (uint64_t& key : kind) key = next(state);
  t.darkToMove = next(state);
  // Each castling bit has a key; a field's key is the exclusive or of its bits'.
  uint64_t bitKeys[6] = {};
  for (uint64_t& key : bitKeys) key = next(state);
  for (int field = 0; field < 64; ++field)
    for (int bit = 0; bit < 6; ++bit)
      if (field >> bit & 1) t.castling[field] ^= bitKeys[bit];
  for (uint64_t& key : t.enPassantFile) key = next(state);
  return t;
}

}  // namespace zobrist_detail

inline constexpr ZobristTables ZobristKeys = zobrist_detail::makeZobristTables();

// The bits of the castling field a key holds.
constexpr int CastlingKeyMask = 63;

// The en passant square of the position when a capture onto it is legal, else -1.
int keyedEnPassantSquare(const Position& pos);
// The key of the position computed from its squares.
uint64_t positionKey(const Position& pos);
// The key after a generated move of before (legal, or at least leaving the
// board as makeMove would), given before's key.
uint64_t keyAfter(const Position& before, Move m, uint64_t keyBefore);
// The key after passing the move: the other side to move, no en passant square.
uint64_t keyAfterNullMove(const Position& before, uint64_t keyBefore);
