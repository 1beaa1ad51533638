/*
 * Turns command lines into messages for the engine thread and runs the dialogue around them.
 * runCommandReader reads a line and gives it to processCommandLine, which deals with length,
 * quitting and the switch to UCI itself and leaves the rest to dispatch. That walks an ordered
 * table whose parsers either take the line, mostly by posting a message, or return false to let
 * later rows try. The mode flags belong to the reading side and change as lines are read, ahead of
 * the engine's handling of the messages. Shutdown posts Quit and waits for the queue to drain,
 * unless the engine loop has already ended.
 */
#include "frontend/reader.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <iterator>
#include <string_view>

#include "base/output.h"
#include "base/settings.h"
#include "board/board.h"
#include "board/san.h"
#include "engine/message.h"
#include "engine/uci.h"
#include "frontend/lines.h"
#include "frontend/uci_reader.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"
#include "search/tt.h"

bool ConsoleMode = true;
bool readerEditMode = false;
bool readerAnalysisMode = false;

namespace {

// Atomic because engineThreadFinished sets it on the engine thread while runShutdown reads it on
// the reader's thread.
std::atomic<bool> engineEnded{false};

constexpr const char* Digits = "0123456789";
constexpr const char* Blanks = " \t";
constexpr const char* WhiteSpace = " \t\r\n\v\f";
constexpr const char* FileLetters = "abcdefgh";
// The characters that make up the four result tokens "1-0", "1/2-1/2", "0-1" and "*"; parseResult
// cuts its token out as a run of them.
constexpr const char* ResultChars = "012-/*";
// The length of "ponder". The search for the move starts behind the word, because its own "d" and
// "e" are file letters too.
constexpr size_t PonderWordLength = 6;
// The shortest complete line, "ep e3", has five characters.
constexpr size_t MinEnPassantLine = 5;
constexpr size_t PlacementLength = 3;
// The blank belongs to the word: a bare "setboard" does not match the row, and the FEN starts
// right after the matched length.
constexpr const char* SetBoardWord = "setboard ";

struct WordMessage {
  const char* word;
  int type;
};

// Exact words that post a bare message, tested before the feature line.
constexpr WordMessage EarlyWords[] = {
    {"new", NewGame},  {"random", ToggleRandom}, {"force", Force}, {"white", SetWhite},
    {"black", SetBlack}, {"go", Go},             {"?", MoveNow},   {"draw", DrawOffer},
    {"hint", Hint},    {"bk", BookQuery},
};

// Exact words that post a bare message, tested after the feature line.
constexpr WordMessage LateWords[] = {
    {"undo", Undo},   {"remove", Remove}, {"hard", PonderOn},   {"easy", PonderOff},
    {"post", Post},   {"nopost", NoPost}, {"analyze", Analyze}, {"exit", ExitAnalysis},
};

// The text is compared as a whole and not as a prefix, since "-w00" is also the beginning of
// "-w000".
struct CastleCode {
  const char* text;
  int code;
};

constexpr CastleCode CastleCodes[] = {
    {"-w00", 0}, {"-w000", 1}, {"-b00", 2}, {"-b000", 3},
    {"+w00", 4}, {"+w000", 5}, {"+b00", 6}, {"+b000", 7},
};

// The index of a letter here is the pieceKind sent to the engine: "p" gives 0, "n" gives 1, "k"
// gives 5. Reordering the letters changes the message.
constexpr const char* PieceLettersLower = "pnbrqk";

bool startsWith(const std::string& text, const char* word) { return text.rfind(word, 0) == 0; }
bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string trimLeft(const std::string& text) {
  size_t first = text.find_first_not_of(WhiteSpace);
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string trimRight(const std::string& text) {
  size_t last = text.find_last_not_of(WhiteSpace);
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string firstWord(const std::string& text) { return text.substr(0, text.find_first_of(Blanks)); }


// Returns text.size() when only blanks remain, so a caller can compare the result with the size to
// learn whether anything follows.
size_t skipBlanks(const std::string& text, size_t pos) {
  size_t next = text.find_first_not_of(Blanks, pos);
  return next == std::string::npos ? text.size() : next;
}

// The digit run at pos (at least one digit there); saturates instead of overflowing.
size_t readDigitRun(const std::string& text, size_t pos, long long& value) {
  value = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos) {
    value = value * 10 + (text[pos] - '0');
    // Capping after each digit keeps the next step at no more than INT_MAX * 10 + 9, which fits in
    // a long long however many digits follow.
    if (value > INT_MAX) value = INT_MAX;
  }
  return pos;
}

// One "%d" conversion at pos: white space, an optional sign, digits. Advances pos on success.
bool scanNumber(const std::string& text, size_t& pos, long long& value) {
  size_t p = text.find_first_not_of(WhiteSpace, pos);
  if (p == std::string::npos) return false;
  bool negative = false;
  // The sign must touch its number: "-5" reads, "- 5" fails at the digit test. A failure leaves
  // pos as it was, because only the local p has moved.
  if (text[p] == '+' || text[p] == '-') negative = text[p++] == '-';
  if (p >= text.size() || !isDigit(text[p])) return false;
  pos = readDigitRun(text, p, value);
  if (negative) value = -value;
  return true;
}

// "%d:%d" at pos: true when at least the first number reads; seconds tell whether both did.
bool scanMinutesSeconds(const std::string& text, size_t& pos, long long& minutes, long long& seconds,
                        bool& bothRead) {
  bothRead = false;
  seconds = 0;
  if (!scanNumber(text, pos, minutes)) return false;
  if (pos < text.size() && text[pos] == ':') {
    // A separate position, so that a colon without a number behind it still counts as minutes
    // alone: "5:" gives 5 minutes, 0 seconds, and pos stays on the colon.
    size_t after = pos + 1;
    if (scanNumber(text, after, seconds)) {
      bothRead = true;
      pos = after;
    }
  }
  return true;
}

// The digits after a decimal point at pos, counted in 1/unit (100: hundredths,
// 1000: thousandths); digits past that precision are read and dropped.
long long readFraction(const std::string& text, size_t& pos, int unit) {
  long long value = 0;
  if (pos >= text.size() || text[pos] != '.') return 0;
  // The scale drops to 0 once the precision is used up, but pos still moves past the remaining
  // digits. With unit 100, ".257" gives 2 * 10 + 5 * 1 + 7 * 0 = 25 and ends behind the 7.
  for (int scale = unit / 10; ++pos < text.size() && isDigit(text[pos]); scale /= 10)
    value += (text[pos] - '0') * scale;
  return value;
}

// Needed even for saturated input, because callers multiply afterwards: INT_MAX minutes times 60
// fits a long long but not an int.
int clampToInt(long long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}


// The coordinate move reader: a move of the right form becomes a message of
// the type; its legality is the engine's to judge.
bool postMoveText(int messageType, const std::string& token) {
  int from, to, promote;
  // The message is created after the text has parsed, so a refused token leaves nothing to free
  // and the next parser can try the line.
  if (!parseMoveText(token, from, to, promote)) return false;
  auto* message = new EngineMessage(messageType);
  message->fromSquare = from;
  message->toSquare = to;
  message->promote = promote;
  postMessage(message);
  return true;
}

// Reads moves, base time and increment in that order. "level 40 5:30 12" gives 40 moves, a base of
// 5 * 60 + 30 = 330 seconds and an increment of 12 seconds. A missing part returns false before a
// message exists.
bool parseLevel(const std::string& lower) {
  if (!startsWith(lower, "level")) return false;
  size_t pos = lower.find_first_of(Digits);
  if (pos == std::string::npos) return false;
  long long moves = 0;
  pos = readDigitRun(lower, pos, moves);

  pos = skipBlanks(lower, pos);
  // The base time is cut out as its own run of digits and colons. scanNumber skips white space, so
  // on the whole line "5: 12" would take the increment's 12 as the seconds of the base.
  size_t runEnd = lower.find_first_not_of("0123456789:", pos);
  if (runEnd == std::string::npos) runEnd = lower.size();
  const std::string baseRun = lower.substr(pos, runEnd - pos);
  size_t basePos = 0;
  long long minutes = 0, seconds = 0;
  bool both = false;
  if (!scanMinutesSeconds(baseRun, basePos, minutes, seconds, both)) return false;
  const long long base = minutes * 60 + seconds;

  size_t incPos = skipBlanks(lower, runEnd);
  long long incFirst = 0, incSecond = 0;
  if (!scanMinutesSeconds(lower, incPos, incFirst, incSecond, both)) return false;
  // Without a colon the base counts minutes but the increment counts seconds: "2" is 2 seconds,
  // and so is "0:02".
  const long long increment = both ? incFirst * 60 + incSecond : incFirst;
  // xboard writes a fractional increment in seconds: "level 0 0:10 0.1".
  const long long incrementMs = both || incFirst < 0 ? 0 : readFraction(lower, incPos, 1000);

  auto* message = new EngineMessage(Level);
  message->levelMoves = clampToInt(moves);
  message->levelBase = clampToInt(base);
  message->levelIncrement = clampToInt(increment);
  // No clamp is needed: three decimal digits give at most 999.
  message->levelIncrementMs = static_cast<int>(incrementMs);
  postMessage(message);
  return true;
}

// The table tests only whether the word occurs somewhere, so the start of the line is checked
// here. Without digits nothing is posted, and in the console the line can still end in a usage
// text.
bool parseClock(const std::string& lower) {
  int type;
  if (startsWith(lower, "time"))
    type = Time;
  else if (startsWith(lower, "otim"))
    type = Otim;
  else
    return false;
  size_t pos = lower.find_first_of(Digits);
  if (pos == std::string::npos) return false;
  long long value = 0;
  readDigitRun(lower, pos, value);
  auto* message = new EngineMessage(type);
  message->clockValue = clampToInt(value);
  postMessage(message);
  return true;
}

bool parsePonder(const std::string& lower) {
  if (!startsWith(lower, "ponder")) return false;
  // In "ponder e2e4" the search from index 6 passes the blank and stops at index 7, leaving "e2e4"
  // for the move reader.
  size_t pos = lower.find_first_of(FileLetters, PonderWordLength);
  if (pos == std::string::npos) return false;
  return postMoveText(PonderMove, lower.substr(pos));
}

// Splits the line into a result token and a free comment. "result 1-0 {White mates}" gives code 0
// and the text "{White mates}", taken from line so that its capitals survive. A run such as "1-1"
// matches no token and the line is refused.
bool parseResult(const std::string& line, const std::string& lower) {
  if (!startsWith(lower, "result")) return false;
  size_t start = line.find_first_of(ResultChars);
  if (start == std::string::npos) return false;
  size_t end = line.find_first_not_of(ResultChars, start);
  if (end == std::string::npos) end = line.size();
  const std::string token = line.substr(start, end - start);
  int code;
  if (token == "1-0")
    code = 0;
  else if (token == "1/2-1/2")
    code = 1;
  else if (token == "0-1")
    code = 2;
  else if (token == "*")
    code = 3;
  else
    return false;
  auto* message = new EngineMessage(Result);
  message->resultCode = code;
  message->resultText = trimLeft(line.substr(end));
  postMessage(message);
  return true;
}

bool parseName(const std::string& line, const std::string& lower) {
  if (!startsWith(lower, "name")) return false;
  size_t blank = line.find_first_of(Blanks);
  auto* message = new EngineMessage(Name);
  // Everything behind the first blank is the name, capitals and inner blanks included; without a
  // blank an empty name is posted.
  message->nameText = blank == std::string::npos ? std::string() : trimLeft(line.substr(blank));
  postMessage(message);
  return true;
}

// Numbers that are absent stay 0 and the message is still posted, so a bare "rating" sends 0 and
// 0, and "rating 1500" sends 1500 and 0.
bool parseRating(const std::string& lower) {
  if (!startsWith(lower, "rating")) return false;
  long long first = 0, second = 0;
  size_t pos = lower.find_first_of(Digits);
  if (pos != std::string::npos) {
    pos = skipBlanks(lower, readDigitRun(lower, pos, first));
    if (pos < lower.size() && isDigit(lower[pos])) readDigitRun(lower, pos, second);
  }
  auto* message = new EngineMessage(Rating);
  message->rating1 = clampToInt(first);
  message->rating2 = clampToInt(second);
  postMessage(message);
  return true;
}

bool parseCastle(const std::string& lower) {
  if (!startsWith(lower, "castle")) return false;
  size_t sign = lower.find_first_of("+-");
  if (sign == std::string::npos) return false;
  // The rest of the line from the sign on must equal a code exactly, so "castle -w00 " with a
  // trailing blank is refused.
  const std::string text = lower.substr(sign);
  for (const CastleCode& c : CastleCodes) {
    if (text == c.text) {
      auto* message = new EngineMessage(EditCastle);
      message->castleCode = c.code;
      postMessage(message);
      return true;
    }
  }
  return false;
}

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

bool parseEnPassant(const std::string& lower) {
  if (!startsWith(lower, "ep") || lower.size() < MinEnPassantLine) return false;
  size_t blank = lower.find_first_of(Blanks);
  if (blank == std::string::npos) return false;
  const std::string square = trimLeft(lower.substr(blank));
  // An en passant square lies behind a pawn that has just moved two squares, so only ranks 3 and 6
  // can hold one.
  if (square.size() != 2 || !isFile(square[0]) || (square[1] != '3' && square[1] != '6')) return false;
  auto* message = new EngineMessage(EditEnPassant);
  message->editSquare = squareFromText(square.c_str());
  postMessage(message);
  return true;
}

// Reads a piece letter and a square: "ne4" puts kind 1 on e4, while "xe4" clears e4 and leaves the
// kind at 0. File and rank are checked before squareFromText sees them.
bool parsePlacement(const std::string& lower) {
  if (lower.size() != PlacementLength) return false;
  int type = EditClearSquare;
  int kind = 0;
  if (lower[0] != 'x') {
    const size_t letter = std::string_view(PieceLettersLower).find(lower[0]);
    if (letter == std::string_view::npos) return false;
    type = EditPutPiece;
    kind = static_cast<int>(letter);
  }
  if (!isFile(lower[1]) || !isRank(lower[2])) return false;
  auto* message = new EngineMessage(type);
  message->editSquare = squareFromText(lower.c_str() + 1);
  message->pieceKind = kind;
  postMessage(message);
  return true;
}

// "ping N", "sd N" (plies) and "st N" (seconds, with an optional fraction,
// posted in centiseconds): the word, blanks, the number and nothing after it.
bool parseNumberCommand(const std::string& lower) {
  struct NumberWord {
    const char* word;
    int type;
  };
  static constexpr NumberWord Words[] = {{"ping ", Ping}, {"sd ", SetDepth}, {"st ", SetTimePerMove}};
  for (const NumberWord& w : Words) {
    if (!startsWith(lower, w.word)) continue;
    size_t pos = std::string_view(w.word).size();
    long long value = 0;
    if (!scanNumber(lower, pos, value)) return false;
    if (w.type == SetTimePerMove) {
      const long long hundredths = readFraction(lower, pos, 100);
      // Seconds become centiseconds: "st 2.5" gives 2 * 100 + 50 = 250.
      value = value * 100 + (value < 0 ? -hundredths : hundredths);
    }
    // Refuses leftovers. The fraction is read for "st" alone, so "sd 8.5" stops at the point and
    // is not taken as depth 8.
    if (skipBlanks(lower, pos) != lower.size()) return false;
    auto* message = new EngineMessage(w.type);
    message->commandValue = clampToInt(value);
    postMessage(message);
    return true;
  }
  return false;
}

// xboard's "option NAME=VALUE" (a button without "=VALUE"), "memory N" (the
// table's MB) and "cores N": options as UCI's setoption gives them.
bool parseOptionCommand(const std::string& line, const std::string& lower) {
  // Returns true so that a caller can post the option and report the line as taken in one
  // statement.
  auto postOption = [](const std::string& name, const std::string& value) {
    auto* option = new UciOptionMessage;
    option->name = name;
    option->value = value;
    postMessage(option);
    return true;
  };
  if (startsWith(lower, "option ")) {
    const std::string text = trimLeft(line.substr(std::string_view("option ").size()));
    // The first "=" separates the two, so a value may itself contain one. "option Hash=64" gives
    // "Hash" and "64"; without "=" the whole text becomes the name and the value is empty.
    const size_t equals = text.find('=');
    return postOption(text.substr(0, equals), equals == std::string::npos ? std::string() : text.substr(equals + 1));
  }
  const bool memory = startsWith(lower, "memory ");
  if (!memory && !startsWith(lower, "cores ")) return false;
  // The blank behind the word is found here and skipped by scanNumber as white space.
  size_t pos = lower.find(' ');
  long long value = 0;
  if (!scanNumber(lower, pos, value) || skipBlanks(lower, pos) != lower.size()) return false;
  // Brings the number into range instead of refusing it: "memory 0" asks for 1 MB, and "cores" is
  // held to maxThreads().
  value = std::clamp<long long>(value, 1, memory ? PositionTable::MaxMegabytes : maxThreads());
  return postOption(memory ? "Hash" : "Threads", std::to_string(value));
}

// The console's own commands: "board on|off", "save FILE", "load FILE" (the
// name as typed); without its argument a command gets its usage.
bool consoleCommand(const std::string& line, const std::string& lower) {
  struct FileWord {
    const char* word;
    int type;
  };
  static constexpr FileWord FileWords[] = {{"save", SaveGame}, {"load", LoadGame}};
  const std::string command = trimRight(lower);
  if (command == "board on" || command == "board off") {
    auto* message = new EngineMessage(BoardDisplay);
    message->commandValue = command == "board on" ? 1 : 0;
    postMessage(message);
    return true;
  }
  // The whole first word is compared, so "savegame x" is not taken for "save".
  const std::string word = firstWord(command);
  for (const FileWord& f : FileWords) {
    if (word != f.word) continue;
    // An offset found in lower is valid in line, because lowerCopy replaces characters one for
    // one. The file name must come from line to keep its capitals.
    const std::string file = trimRight(trimLeft(line.substr(word.size())));
    if (file.empty()) return printUsage(word);
    auto* message = new EngineMessage(f.type);
    message->argumentText = file;
    postMessage(message);
    return true;
  }
  // Reached by "board" with an argument other than "on" or "off", or with none.
  return word == "board" && printUsage(word);
}

// A move in standard notation, read by the engine against the game position
// with its letters as typed; a lower-case piece letter other than "b" (a file)
// is taken as the piece.
bool postSanMove(const std::string& line) {
  std::string text = trimRight(line);
  // "nf3" becomes "Nf3", while "bc4" stays as typed because it can be a pawn capture from the
  // b-file. The size test leaves a single letter alone.
  if (text.size() > 1 && std::string_view("nrqk").find(text[0]) != std::string_view::npos)
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (!isSanText(text)) return false;
  auto* message = new EngineMessage(SanMove);
  message->argumentText = text;
  postMessage(message);
  return true;
}

// Compares whole words. False means the word is not in this list and the line goes on to later
// rows.
bool postWord(const std::string& lower, const WordMessage* begin, const WordMessage* end) {
  for (const WordMessage* w = begin; w != end; ++w) {
    if (lower == w->word) {
      postBare(w->type);
      return true;
    }
  }
  return false;
}

bool printBoardCommand(const std::string&, const std::string&) {
  // Outside the console the line still counts as taken, so "d" is dropped without an
  // unknown-command reply.
  if (ConsoleMode) postBare(PrintBoard);
  return true;
}

bool helpCommand(const std::string&, const std::string&) {
  printHelp();
  return true;
}

bool modeCommand(const std::string&, const std::string& lower) {
  if (lower == "xboard") {
    // The interface reads lines: the prompt's line ends before anything else is written.
    endPromptLine();
    setProtocolMode(true);
  }
  // The rows "xboard" and "fritz" share this parser. Both leave the console, but protocol mode is
  // switched on for "xboard" alone.
  postBare(lower == "xboard" ? XboardMode : FritzMode);
  ConsoleMode = false;
  return true;
}

bool earlyWordCommand(const std::string&, const std::string& lower) {
  return postWord(lower, std::begin(EarlyWords), std::end(EarlyWords));
}

bool featureCommand(const std::string&, const std::string&) {
  printFeatureLine();
  return true;
}

bool lateWordCommand(const std::string&, const std::string& lower) {
  return postWord(lower, std::begin(LateWords), std::end(LateWords));
}

bool editCommand(const std::string&, const std::string&) {
  // Set here and not by the engine: the next line may be parsed before the engine has handled
  // EnterEdit, and the edit rows must already be open to it.
  readerEditMode = true;
  postBare(EnterEdit);
  return true;
}

bool setBoardCommand(const std::string& line, const std::string&) {
  auto* message = new EngineMessage(SetBoard);
  // Taken from line, not lower, because the case of a FEN letter tells White's pieces from
  // Black's.
  message->fenText = trimLeft(line.substr(std::string_view(SetBoardWord).size()));
  postMessage(message);
  return true;
}

// Closed during editing, so that the edit rows further down get the line.
bool consoleOnlyCommand(const std::string& line, const std::string& lower) {
  return ConsoleMode && !readerEditMode && consoleCommand(line, lower);
}

bool numberCommand(const std::string&, const std::string& lower) { return parseNumberCommand(lower); }
bool levelCommand(const std::string&, const std::string& lower) { return parseLevel(lower); }
bool clockCommand(const std::string&, const std::string& lower) { return parseClock(lower); }
bool ponderCommand(const std::string&, const std::string& lower) { return parsePonder(lower); }
bool ratingCommand(const std::string&, const std::string& lower) { return parseRating(lower); }

// One word with two meanings: it ends edit mode when that is on, and otherwise asks the engine for
// its statistics.
bool dotCommand(const std::string&, const std::string&) {
  if (readerEditMode) {
    postBare(LeaveEdit);
    readerEditMode = false;
  } else {
    postBare(Statistics);
  }
  return true;
}

bool editColourCommand(const std::string&, const std::string&) {
  // Outside edit mode the line is passed on to later rows and not swallowed.
  if (!readerEditMode) return false;
  postBare(EditToggleColour);
  return true;
}

bool editClearCommand(const std::string&, const std::string&) {
  if (!readerEditMode) return false;
  postBare(EditClearBoard);
  return true;
}

bool castleCommand(const std::string&, const std::string& lower) {
  return readerEditMode && parseCastle(lower);
}

bool enPassantCommand(const std::string&, const std::string& lower) {
  return readerEditMode && parseEnPassant(lower);
}

// Words of the interface that need no answer.
bool ignoredCommand(const std::string&, const std::string&) { return true; }

bool placementCommand(const std::string&, const std::string& lower) {
  return readerEditMode && lower.size() == PlacementLength && parsePlacement(lower);
}

bool moveCommand(const std::string& line, const std::string& lower) {
  // The coordinate form is tried first, on the lower-case text. Standard notation comes second and
  // gets the typed line, since "Bc4" and "bc4" can mean different moves.
  if (postMoveText(UserMove, lower)) return true;
  return ConsoleMode && !readerEditMode && postSanMove(line);
}

// For Always the row's word is unused and the parser alone decides.
enum class Match { Exact, Prefix, Contains, Always };

// A parser that returns false must not have posted or printed anything, because later rows then
// see the same line.
struct CommandRow {
  const char* word;
  Match match;
  bool (*parse)(const std::string& line, const std::string& lower);
};

// Tested in this order; the first row whose word matches and whose parser takes the line wins.
constexpr CommandRow CommandTable[] = {
    {"d", Match::Exact, printBoardCommand},
    {"help", Match::Exact, helpCommand},
    {"xboard", Match::Exact, modeCommand},
    {"fritz", Match::Exact, modeCommand},
    {"", Match::Always, earlyWordCommand},
    {"protover 2", Match::Contains, featureCommand},
    {"", Match::Always, lateWordCommand},
    {"edit", Match::Exact, editCommand},
    {SetBoardWord, Match::Prefix, setBoardCommand},
    {"", Match::Always, consoleOnlyCommand},
    {"", Match::Always, numberCommand},
    {"", Match::Always, parseOptionCommand},
    {"level", Match::Contains, levelCommand},
    {"time", Match::Contains, clockCommand},
    {"otim", Match::Contains, clockCommand},
    {"ponder", Match::Contains, ponderCommand},
    {"result", Match::Contains, parseResult},
    {"name", Match::Contains, parseName},
    {"rating", Match::Contains, ratingCommand},
    {".", Match::Exact, dotCommand},
    {"c", Match::Exact, editColourCommand},
    {"#", Match::Exact, editClearCommand},
    {"castle", Match::Contains, castleCommand},
    {"ep", Match::Contains, enPassantCommand},
    {"accepted", Match::Contains, ignoredCommand},
    {"rejected", Match::Contains, ignoredCommand},
    {"pause", Match::Contains, ignoredCommand},
    // The interface saying the opponent is a program: nothing to do.
    {"computer", Match::Exact, ignoredCommand},
    {"", Match::Always, placementCommand},
    {"", Match::Always, moveCommand},
};

bool matches(const CommandRow& row, const std::string& lower) {
  switch (row.match) {
    case Match::Exact: return lower == row.word;
    case Match::Prefix: return startsWith(lower, row.word);
    case Match::Contains: return contains(lower, row.word);
    case Match::Always: return true;
  }
  return false;
}

// False when no row takes the line.
bool dispatch(const std::string& line, const std::string& lower) {
  // A matching word is not enough. "accepted time" matches the "time" row, but parseClock refuses
  // it because it does not start with that word, and the "accepted" row takes it further down.
  for (const CommandRow& row : CommandTable)
    if (matches(row, lower) && row.parse(line, lower)) return true;
  return false;
}

}  // namespace

void resetReader() {
  ConsoleMode = true;
  readerEditMode = false;
  readerAnalysisMode = false;
  setProtocolMode(false);
}

ReaderStep processCommandLine(const std::string& raw) {
  // readBoundedLine hands over a line cut to 254 characters when it is too long, so exceeding 253
  // here identifies it. The test comes before the logging and parsing.
  if (raw.size() > static_cast<size_t>(MaxLineChars)) {
    printLineTooLong(raw, MaxLineChars);
    return ReaderStep::TooLong;
  }
  DebugLog("Main-in", raw, "\n");
  // Two copies of equal length are kept: lower for recognising words, line for text whose capitals
  // matter. Offsets found in one hold in the other.
  const std::string line = trimLeft(raw);
  const std::string lower = lowerCopy(line);
  if (lower == "quit" || lower == "bye") return ReaderStep::Quit;
  // In the console "exit" quits, as the help says, except during analysis.
  if (ConsoleMode && lower == "exit" && !readerAnalysisMode) return ReaderStep::Quit;
  if (lower == "analyze") readerAnalysisMode = true;
  if (lower == "exit") readerAnalysisMode = false;
  if (ConsoleMode && lower == "uci") {
    // The engine thread switches its reporter and answers with the handshake.
    postUciHandshake(&uciReporter());
    // With the flag off, runShutdown prints no console farewell after the switch.
    ConsoleMode = false;
    return ReaderStep::Uci;
  }
  if (dispatch(line, lower)) return ReaderStep::GoOn;
  // A console command without its arguments ("time", "level"): its usage.
  if (ConsoleMode && printUsage(trimRight(lower))) return ReaderStep::GoOn;
  printUnknownCommand(line);
  DebugLog("Main-out", "{uknown command}", line + "\n");
  return ReaderStep::GoOn;
}

void engineThreadFinished() {
  // The flag is set before the queue is cleared. A shutdown that read it too early is already
  // waiting and is woken by the clear; a later one sees the flag and does not wait.
  engineEnded = true;
  commandQueue.clear();  // wakes a shutdown that waits for the queue to empty
}

int runShutdown() {
  if (ConsoleMode) printConsoleFarewell();
  DebugLog("Main-out", "Put QUIT in command queue", "\n");
  // Posted before engineEnded is read. In the opposite order the engine thread could finish and
  // clear the queue in between, and Quit would then sit in a queue that nobody empties while the
  // wait goes on.
  postMessage(new EngineMessage(Quit));
  if (engineEnded)
    commandQueue.clear();
  else
    commandQueue.waitUntilEmpty();
  // The engine thread still logs its answer to Quit: main closes the file once it has ended.
  DebugLog("Main-out", "Command queue clean, closing debug file", "\n");
  return ExitNormal;
}

// Loops until a step ends the run, and its return value becomes the exit code of the process.
int runCommandReader(int fd) {
  for (;;) {
    if (ConsoleMode) printPrompt(settings.prompt);
    std::string line;
    // Cut returns an over-long line without waiting for its end. A last line without a line end is
    // still carried out; the following read then reports the end of input.
    if (readBoundedLine(fd, line, MaxLineChars, Overflow::Cut) == LineRead::EndOfInput) return runShutdown();
    switch (processCommandLine(line)) {
      case ReaderStep::Quit:
        return runShutdown();
      case ReaderStep::TooLong:
        // No shutdown sequence here: Quit is posted by main when the exit code is not ExitNormal.
        return ExitTooLong;
      case ReaderStep::Uci:
        // The UCI reader can continue on the same descriptor because lines are read byte by byte
        // and nothing behind "uci" has been consumed.
        return runUciReader(fd);
      case ReaderStep::GoOn:
        break;
    }
  }
}
