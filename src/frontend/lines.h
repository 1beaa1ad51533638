#pragma once

#include <cstddef>
#include <string>

// Line reading and small text helpers shared by the xboard and UCI readers.

// What happens to a line longer than the limit.
enum class Overflow {
  Cut,   // returned at once, cut to limit + 1 characters (the caller sees it as too long)
  Drop,  // read to its end and reported as TooLong
};

enum class LineRead { Line, TooLong, EndOfInput };

// Reads one line from fd, one byte at a time so nothing beyond it is taken
// from the descriptor; strips "\n" and a "\r" before it.
LineRead readBoundedLine(int fd, std::string& line, size_t limit, Overflow overflow);

std::string lowerCopy(const std::string& text);

// Posts a message of the given type with no payload to the engine.
void postBare(int type);
