// Opening book: one variation per line as concatenated four-character moves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct OpeningBook {
  std::string gameMoveText;  // moves of the game, four characters each
  std::string currentLine;
  bool inBook = false;
  std::FILE* file = nullptr;
  int lineCount = 0;
};

extern OpeningBook book;

void loadBook();
// Gives the next book move's squares, or false when the book has none.
bool probeBook(int& fromSquare, int& toSquare);

// The starting-line choice, open for tests: a random value below
// BookRandomRange picks line 1..lineCount (0 for an empty file). Every line
// of a file of up to BookRandomRange lines is reached by some value.
constexpr uint32_t BookRandomRange = 1u << 30;
int bookStartLine(uint32_t randomValue, int lineCount);
// loadBook with the random value given instead of drawn.
void loadBookWith(uint32_t randomValue);
