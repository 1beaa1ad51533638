// Opening book: one variation per line as concatenated four-character moves.
#pragma once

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
