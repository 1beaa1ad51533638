#include "frontend/uci_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

#include "base/output.h"
#include "board/board.h"
#include "engine/uci.h"
#include "frontend/lines.h"
#include "protocol/uci.h"

namespace {

std::vector<std::string> tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string joined(const std::vector<std::string>& words, size_t begin, size_t end) {
  std::string text;
  for (size_t i = begin; i < end && i < words.size(); ++i) {
    if (!text.empty()) text += ' ';
    text += words[i];
  }
  return text;
}


// position startpos|fen FEN [moves ...]
void parsePosition(const std::vector<std::string>& w, const std::string& line) {
  auto* message = new UciPositionMessage;
  size_t at = 2;
  const std::string kind = w.size() > 1 ? lowerCopy(w[1]) : "";
  if (kind == "startpos") {
    message->startPosition = true;
  } else if (kind == "fen") {
    message->startPosition = false;
    while (at < w.size() && lowerCopy(w[at]) != "moves") ++at;
    message->fenText = joined(w, 2, at);
  }
  if ((kind != "startpos" && kind != "fen") || (kind == "fen" && message->fenText.empty()) ||
      (at < w.size() && lowerCopy(w[at]) != "moves")) {
    delete message;
    printUciRefused("position (last position kept)", line);
    return;
  }
  for (size_t i = at + 1; i < w.size(); ++i) {
    UciPositionMove& move = message->moves.emplace_back();
    move.text = w[i];
    move.parsed = parseMoveText(lowerCopy(w[i]), move.from, move.to, move.promote);
  }
  postMessage(message);
}

bool readNumber(const std::string& text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && errno == 0;
}

// The words of "go" that take a number.
constexpr const char* GoNumberWords[] = {"wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes",
                                         "mate"};

bool isGoNumberWord(const std::string& word) {
  return std::find(std::begin(GoNumberWords), std::end(GoNumberWords), word) != std::end(GoNumberWords);
}

// A word that starts another part of "go" (ends the list of search moves).
bool isGoWord(const std::string& word) {
  return isGoNumberWord(word) || word == "infinite" || word == "ponder" || word == "searchmoves";
}

// go [wtime N] [btime N] [winc N] [binc N] [movestogo N] [movetime N] [depth N] [nodes N] [mate N] [infinite] [ponder] [searchmoves M...]
void parseGo(const std::vector<std::string>& w) {
  auto* go = new UciGoMessage;
  for (size_t i = 1; i < w.size(); ++i) {
    const std::string word = lowerCopy(w[i]);
    if (word == "infinite") {
      go->infinite = true;
      continue;
    }
    if (word == "ponder") {
      go->ponder = true;
      continue;
    }
    if (word == "searchmoves") {
      while (i + 1 < w.size() && !isGoWord(lowerCopy(w[i + 1]))) go->searchMoves.push_back(w[++i]);
      continue;
    }
    if (!isGoNumberWord(word)) {
      printUciRefused("go parameter", w[i]);
      continue;
    }
    long long value = 0;
    if (i + 1 >= w.size() || !readNumber(w[i + 1], value)) {
      printUciRefused("go value", word + (i + 1 < w.size() ? " " + w[i + 1] : ""));
      if (i + 1 < w.size() && !std::isalpha(static_cast<unsigned char>(w[i + 1][0]))) ++i;
      continue;
    }
    ++i;
    const int small = static_cast<int>(std::clamp<long long>(value, -1000000, 1000000));
    // A negative time is no time left (interfaces send one after an overrun).
    const int64_t time = std::clamp<long long>(value, 0, UciLongestTime);
    if (word == "wtime") go->whiteTime = time;
    else if (word == "btime") go->blackTime = time;
    else if (word == "winc") go->whiteIncrement = time;
    else if (word == "binc") go->blackIncrement = time;
    else if (word == "movestogo") go->movesToGo = small;
    else if (word == "movetime") go->moveTime = time;
    else if (word == "depth") go->depth = small;
    else if (word == "mate") go->mate = small;
    else go->nodes = value;
  }
  postMessage(go);
}

// setoption name NAME [value VALUE]; names and values may hold blanks.
void parseSetOption(const std::vector<std::string>& w, const std::string& line) {
  if (w.size() < 3 || lowerCopy(w[1]) != "name") {
    printUciRefused("setoption", line);
    return;
  }
  size_t valueAt = 2;
  while (valueAt < w.size() && lowerCopy(w[valueAt]) != "value") ++valueAt;
  auto* option = new UciOptionMessage;
  option->name = joined(w, 2, valueAt);
  option->value = joined(w, valueAt + 1, w.size());
  postMessage(option);
}

}  // namespace

ReaderStep processUciLine(const std::string& line) {
  DebugLog("Main-in", line, "\n");
  const std::vector<std::string> w = tokens(line);
  if (w.empty()) return ReaderStep::GoOn;
  const std::string command = lowerCopy(w[0]);
  if (command == "quit") return ReaderStep::Quit;
  if (command == "uci") postUciHandshake(&uciReporter());
  else if (command == "isready") postBare(UciIsReady);
  else if (command == "ucinewgame") postBare(UciNewGame);
  else if (command == "position") parsePosition(w, line);
  else if (command == "go") parseGo(w);
  else if (command == "stop") postBare(UciStop);
  else if (command == "ponderhit") postBare(UciPonderHit);
  else if (command == "setoption") parseSetOption(w, line);
  else if (command == "debug" || command == "register") {
  } else {
    printUciUnknownCommand(line);
    DebugLog("Main-out", "{uknown command}", line + "\n");
  }
  return ReaderStep::GoOn;
}

int runUciReader(int fd) {
  for (;;) {
    std::string line;
    switch (readBoundedLine(fd, line, static_cast<size_t>(UciMaxLineChars), Overflow::Drop)) {
      case LineRead::EndOfInput:
        return runShutdown();
      case LineRead::TooLong:
        printUciLineTooLong(UciMaxLineChars);
        continue;
      case LineRead::Line:
        break;
    }
    if (processUciLine(line) == ReaderStep::Quit) return runShutdown();
  }
}
