// Opening book: one variation per line as concatenated four-character moves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct OpeningBook {
  std::string currentLine;
  bool inBook = false;
  std::FILE* file = nullptr;
  int lineCount = 0;
};

extern OpeningBook book;

// Opens the book file at path and picks a random starting line.
void loadBook(const std::string& path);
// Gives the squares of the book's next move after the game's moves (four
// characters each, from the initial position), or false when it has none.
bool probeBook(const std::string& played, int& fromSquare, int& toSquare);

// The starting-line choice, open for tests: a random value below
// BookRandomRange picks line 1..lineCount (0 for an empty file). Every line
// of a file of up to BookRandomRange lines is reached by some value.
constexpr uint32_t BookRandomRange = 1u << 30;
int bookStartLine(uint32_t randomValue, int lineCount);
// loadBook with the random value given instead of drawn.
void loadBookWith(const std::string& path, uint32_t randomValue);
