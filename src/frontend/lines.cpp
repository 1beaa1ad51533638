/*
 * Reads input lines straight from a descriptor under a length limit, lower-cases text and posts
 * messages without a payload. readBoundedLine empties the caller's string and picks one of two
 * loops, both fed by readByte: one returns once the limit is passed, the other reads on to the
 * line end and discards the excess.
 */
#include "frontend/lines.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "engine/message.h"

namespace {

// False at end of input or on a read error.
bool readByte(int fd, char& c) {
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    // A signal that interrupts the read is not the end of input, so the read is repeated.
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

LineRead readCut(int fd, std::string& line, size_t limit) {
  // With a limit of 253, a line returned with 254 characters tells the caller it was too long.
  const size_t cutAt = limit + 1;
  for (;;) {
    char c;
    if (!readByte(fd, c)) return line.empty() ? LineRead::EndOfInput : LineRead::Line;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return LineRead::Line;
    }
    line.push_back(c);
    // A carriage return at the limit may still be the start of the line end.
    if ((line.size() == cutAt && line.back() != '\r') || line.size() > cutAt) {
      line.resize(cutAt);
      return LineRead::Line;
    }
  }
}

LineRead readDrop(int fd, std::string& line, size_t limit) {
  bool tooLong = false;
  for (;;) {
    char c;
    if (!readByte(fd, c)) {
      if (tooLong) return LineRead::TooLong;
      return line.empty() ? LineRead::EndOfInput : LineRead::Line;
    }
    if (c == '\n') break;
    if (line.size() < limit + 1)
      line.push_back(c);
    else
      tooLong = true;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (tooLong || line.size() > limit) return LineRead::TooLong;
  return LineRead::Line;
}

}  // namespace

LineRead readBoundedLine(int fd, std::string& line, size_t limit, Overflow overflow) {
  line.clear();
  return overflow == Overflow::Cut ? readCut(fd, line, limit) : readDrop(fd, line, limit);
}

std::string lowerCopy(const std::string& text) {
  std::string lower = text;
  // std::tolower is undefined for negative values, so a char above 127 must become unsigned first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

void postBare(int type) { postMessage(new EngineMessage(type)); }
