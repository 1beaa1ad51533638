// Opening book: a random starting line at each new game, then the game's
// moves followed through the file as far as it knows them.
#include "book/book.h"

#include <random>

#include "board/board.h"
#include "base/output.h"
#include "base/platform.h"

OpeningBook book;

namespace {

constexpr int ProbePieceSize = 256;  // fgets buffer: pieces of at most 255 characters
constexpr int LoadPieceSize = 1989;  // pieces of at most 1988 characters
constexpr int MoveLength = 4;
constexpr int RandomBits = 15;       // the generator gives 0..32767
constexpr int RandomMax = 32767;
constexpr int WarmUpSpread = 100;
constexpr int64_t MaxBookBytes = 16 * 1024 * 1024;  // some 400,000 lines

// Seeded generator of values 0..32767.
class BookRandom {
 public:
  explicit BookRandom(uint32_t seed) : state_(seed) {}
  int next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) & RandomMax);
  }

 private:
  uint32_t state_;
};

// Seed from the calendar time, stirred with a load counter and the system's
// entropy so that two games started in the same second still differ.
uint32_t bookSeed() {
  static uint32_t loads = 0;
  uint32_t seed = static_cast<uint32_t>(calendarSeconds()) + 0x9E3779B9u * ++loads;
  try {
    std::random_device entropy;
    seed ^= entropy();
  } catch (...) {
    // the calendar time alone still varies from one second to the next
  }
  return seed;
}

// Draws the starting value: a warm-up of k + 1 draws, k = rand x 100 / 32767,
// and the last draw widened by one more to cover large files.
uint32_t drawStartValue() {
  BookRandom random(bookSeed());
  const int k = random.next() * WarmUpSpread / RandomMax;
  int r = 0;
  for (int i = 0; i <= k; ++i) r = random.next();
  const int extra = random.next();
  return (static_cast<uint32_t>(r) << RandomBits) | static_cast<uint32_t>(extra);
}

// One piece as read; a carriage return before the line feed is dropped.
std::string pieceText(const char* buffer) {
  std::string text(buffer);
  const size_t n = text.size();
  if (n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n') text.erase(n - 2, 1);
  return text;
}

// Characters of the moves, without the line end.
size_t movesLength(const std::string& line) {
  size_t n = line.size();
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
  return n;
}

bool isSquareText(const char* text) {
  return text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8';
}

// A line fits when it begins with the game's moves and has one move more.
bool fits(const std::string& line, const std::string& played) {
  const size_t a = played.size();
  if (movesLength(line) < a + MoveLength) return false;
  if (line.compare(0, a, played) != 0) return false;
  return isSquareText(line.c_str() + a) && isSquareText(line.c_str() + a + 2);
}

// Reads on from the file's position for a fitting line. The next piece is
// read before the loop looks at its result, so after a match the piece
// following it is consumed too.
bool searchFile(const std::string& played) {
  if (!book.file) return false;
  char buffer[ProbePieceSize];
  bool found = false;
  while (std::fgets(buffer, sizeof buffer, book.file) && !found) {
    std::string piece = pieceText(buffer);
    if (fits(piece, played)) {
      book.currentLine = piece;
      found = true;
    }
  }
  return found;
}

}  // namespace

int bookStartLine(uint32_t randomValue, int lineCount) {
  if (lineCount <= 0) return 0;
  const uint64_t value = randomValue % BookRandomRange;
  return static_cast<int>(value * static_cast<uint64_t>(lineCount) / BookRandomRange) + 1;
}

void loadBookWith(const std::string& path, uint32_t randomValue) {
  if (book.file) {
    std::fclose(book.file);
    book.file = nullptr;
  }
  // Only a regular file of bounded size: a device or a pipe would never end.
  const int64_t size = regularFileSize(path);
  if (size >= 0 && size <= MaxBookBytes) book.file = std::fopen(path.c_str(), "r");
  if (!book.file) {
    book.inBook = false;
    DebugLog("Book", format("Cannot open book file: %s", path.c_str()), "\n");
    return;
  }
  DebugLog("Book", format("Book file openned: %s", path.c_str()), "\n");
  book.inBook = true;

  char buffer[LoadPieceSize];
  int count = 0;
  while (std::fgets(buffer, sizeof buffer, book.file)) ++count;
  book.lineCount = count;
  std::rewind(book.file);

  const int chosen = bookStartLine(randomValue, count);
  book.currentLine.clear();
  for (int line = 1; line <= chosen && std::fgets(buffer, sizeof buffer, book.file); ++line)
    book.currentLine = pieceText(buffer);

  std::string shown = book.currentLine;
  if (shown.empty() || shown.back() != '\n') shown += '\n';
  DebugLog("Book", format("At book line: %d  : %s", chosen, shown.c_str()), "");
}

void loadBook(const std::string& path) { loadBookWith(path, drawStartValue()); }

bool probeBook(const std::string& played, int& fromSquare, int& toSquare) {
  if (!book.inBook) return false;
  if (!fits(book.currentLine, played)) {
    bool found = searchFile(played);
    if (!found && book.file) {
      std::rewind(book.file);
      found = searchFile(played);
    }
    if (!found) {
      DebugLog("Book", "Got out book", "\n");
      book.inBook = false;
      return false;
    }
  }
  const char* move = book.currentLine.c_str() + played.size();
  fromSquare = squareFromText(move);
  toSquare = squareFromText(move + 2);
  DebugLog("Book", "Staying in book", "\n");
  return true;
}
