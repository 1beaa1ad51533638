// Portable game notation: writing a game in export form, reading the main
// line of a text's first game, and the moves of a board's game record.
#include "board/pgn.h"

#include <cctype>
#include <memory>

#include "board/san.h"

namespace {

constexpr const char* InitialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int MaxLineLength = 79;

struct RosterTag {
  const char* name;
  const char* unknown;
};
constexpr RosterTag Roster[] = {{"Event", "?"}, {"Site", "?"},  {"Date", "????.??.??"}, {"Round", "?"},
                                {"White", "?"}, {"Black", "?"}, {"Result", "*"}};

bool isResult(const std::string& token) {
  return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

bool isWrittenTag(const std::string& name) {
  if (name == "SetUp" || name == "FEN") return true;
  for (const RosterTag& t : Roster)
    if (name == t.name) return true;
  return false;
}

std::string quoted(const std::string& value) {
  std::string text = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + '"';
}

// The first four fields of a FEN: placement, side, castling, en passant.
std::string positionFields(const std::string& fen) {
  size_t end = 0;
  for (int field = 0; field < 4; ++field) {
    end = fen.find(' ', end + (field > 0));
    if (end == std::string::npos) return fen;
  }
  return fen.substr(0, end);
}

// Words of the movetext joined by spaces into lines of at most MaxLineLength.
class LineWrapper {
 public:
  void add(const std::string& word) {
    if (!line_.empty() && line_.size() + 1 + word.size() > MaxLineLength) {
      text_ += line_ + '\n';
      line_.clear();
    }
    if (!line_.empty()) line_ += ' ';
    line_ += word;
  }
  std::string finish() { return line_.empty() ? text_ : text_ + line_ + '\n'; }

 private:
  std::string text_;
  std::string line_;
};

// A character-level reader over the PGN text.
class PgnScanner {
 public:
  explicit PgnScanner(const std::string& text) : text_(text) {}

  // Skips white space and "%" escape lines (a "%" first on a line).
  void skipSpace() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '%' && (at_ == 0 || text_[at_ - 1] == '\n')) {
        skipLine();
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at_;
      } else {
        return;
      }
    }
  }
  bool atEnd() const { return at_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[at_]; }
  char next() { return atEnd() ? '\0' : text_[at_++]; }
  void skipLine() {
    while (!atEnd() && text_[at_] != '\n') ++at_;
  }
  // Skips past the next c; false when there is none.
  bool skipPast(char c) {
    const size_t found = text_.find(c, at_);
    at_ = found == std::string::npos ? text_.size() : found + 1;
    return found != std::string::npos;
  }
  // A run of characters up to white space or a character that starts or
  // ends another movetext element.
  std::string word() {
    const size_t start = at_;
    while (!atEnd() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
           std::string("{};()[]$\"").find(text_[at_]) == std::string::npos)
      ++at_;
    return text_.substr(start, at_ - start);
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

// [Name "value"] with the escapes of the value undone.
bool readTag(PgnScanner& in, PgnTag& tag) {
  in.next();  // '['
  in.skipSpace();
  tag.name = in.word();
  in.skipSpace();
  if (tag.name.empty() || in.next() != '"') return false;
  tag.value.clear();
  for (char c = in.next(); c != '"'; c = in.next()) {
    if (c == '\0' || c == '\n') return false;
    if (c == '\\') c = in.next();
    tag.value += c;
  }
  in.skipSpace();
  return in.next() == ']';
}

// A move number ("12.", "12...") leading a word: the rest after its dots.
std::string withoutMoveNumber(const std::string& word) {
  size_t digits = 0;
  while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits]))) ++digits;
  if (digits == 0 || digits == word.size() || word[digits] != '.') return word;
  size_t rest = digits;
  while (rest < word.size() && word[rest] == '.') ++rest;
  return word.substr(rest);
}

// The moves of the main line, played on the board, up to the termination
// marker, the next game's tags or the end of the text.
bool readMovetext(PgnScanner& in, Board& board, PgnGame& game, std::string& error) {
  int depth = 0;  // variations open
  for (in.skipSpace(); !in.atEnd(); in.skipSpace()) {
    const char c = in.peek();
    if (c == '{') {
      if (!in.skipPast('}')) break;
    } else if (c == ';') {
      in.skipLine();
    } else if (c == '(') {
      in.next();
      ++depth;
    } else if (c == ')') {
      in.next();
      if (depth > 0) --depth;
    } else if (c == '$') {
      in.next();
      in.word();
    } else if (c == '[' && depth == 0) {
      break;  // the next game's tags
    } else {
      const std::string word = in.word();
      if (word.empty()) {
        in.next();  // a stray bracket or quote
        continue;
      }
      if (depth > 0) continue;
      if (isResult(word)) {
        game.result = word;
        return true;
      }
      const std::string text = withoutMoveNumber(word);
      if (text.empty() || text.find_first_not_of('.') == std::string::npos) continue;
      Move m;
      UndoRecord undo;
      if (gameRecordFull(board) || !parseSan(board, text, m) || !makeMove(board, m, undo)) {
        error = "not a legal move: " + text;
        return false;
      }
      recordGameMove(board, m);
      game.moves.push_back(m);
    }
  }
  const std::string tagged = pgnTag(game, "Result");
  game.result = isResult(tagged) ? tagged : "*";
  return true;
}

// The 64 squares of a recorded position as colour * 8 + kind.
void recordedSquares(const PositionRecord& r, int squares[64]) {
  for (int sq = 0; sq < 64; ++sq) squares[sq] = Empty * 8 + Empty;
  for (int p = r.lightBegin; p < r.rangeEnd; ++p) {
    const int s = r.squares[p];
    if (s >= 0 && s < OffBoard) squares[s] = (p < r.darkBegin ? Light : Dark) * 8 + r.kinds[p];
  }
}

bool boardShows(const Board& board, const int squares[64]) {
  for (int sq = 0; sq < 64; ++sq)
    if (board.color[sq] * 8 + board.piece[sq] != squares[sq]) return false;
  return true;
}

// The legal move of the board's position that leads to the recorded one.
bool moveLeadingTo(Board& board, const PositionRecord& r, Move& found) {
  int squares[64];
  recordedSquares(r, squares);
  Move legal[MaxMovesPerPosition];
  const int count = legalMoves(board, legal);
  for (int i = 0; i < count; ++i) {
    UndoRecord undo;
    makeMove(board, legal[i], undo);
    const bool hit = board.sideToMove == r.sideToMove && boardShows(board, squares);
    takeBack(board, legal[i], undo);
    if (hit) {
      found = legal[i];
      return true;
    }
  }
  return false;
}

}  // namespace

std::string pgnTag(const PgnGame& game, const std::string& name) {
  for (const PgnTag& t : game.tags)
    if (t.name == name) return t.value;
  return "";
}

void setPgnTag(PgnGame& game, const std::string& name, const std::string& value) {
  for (PgnTag& t : game.tags)
    if (t.name == name) {
      t.value = value;
      return;
    }
  game.tags.push_back({name, value});
}

bool playPgnGame(Board& board, const PgnGame& game) {
  if (game.fen.empty()) {
    resetBoard(board);
  } else if (!loadFen(board, game.fen)) {
    return false;
  }
  for (const Move& m : game.moves) {
    UndoRecord undo;
    if (gameRecordFull(board) || !isLegalMove(board, m) || !makeMove(board, m, undo)) return false;
    recordGameMove(board, m);
  }
  return true;
}

std::string writePgn(const PgnGame& game) {
  std::string text;
  for (const RosterTag& t : Roster) {
    std::string value = t.name == std::string("Result") ? game.result : pgnTag(game, t.name);
    if (value.empty()) value = t.unknown;
    text += std::string("[") + t.name + ' ' + quoted(value) + "]\n";
  }
  auto board = std::make_unique<Board>();
  resetBoard(*board);
  int moveNumber = 1;
  if (!game.fen.empty()) {
    text += "[SetUp \"1\"]\n[FEN " + quoted(game.fen) + "]\n";
    if (!loadFen(*board, game.fen, &moveNumber) || moveNumber < 1) moveNumber = 1;
  }
  for (const PgnTag& t : game.tags)
    if (!isWrittenTag(t.name)) text += '[' + t.name + ' ' + quoted(t.value) + "]\n";
  text += '\n';

  LineWrapper movetext;
  bool numbered = false;  // the first Black move after a set-up position carries "N..."
  for (const Move& m : game.moves) {
    UndoRecord undo;
    if (gameRecordFull(*board) || !isLegalMove(*board, m)) break;
    if (board->sideToMove == Light) {
      movetext.add(std::to_string(moveNumber) + '.');
    } else if (!numbered) {
      movetext.add(std::to_string(moveNumber) + "...");
    }
    numbered = true;
    movetext.add(moveToSan(*board, m));
    makeMove(*board, m, undo);
    recordGameMove(*board, m);
    if (board->sideToMove == Light) ++moveNumber;
  }
  movetext.add(game.result);
  return text + movetext.finish();
}

bool readPgn(const std::string& text, PgnGame& game, std::string& error) {
  game = PgnGame{};
  PgnScanner in(text);
  for (in.skipSpace(); in.peek() == '['; in.skipSpace()) {
    PgnTag tag;
    if (!readTag(in, tag)) {
      error = "malformed tag" + (tag.name.empty() ? std::string() : ": " + tag.name);
      return false;
    }
    game.tags.push_back(tag);
  }
  auto board = std::make_unique<Board>();
  resetBoard(*board);
  const std::string fen = pgnTag(game, "FEN");
  if (!fen.empty()) {
    if (!loadFen(*board, fen)) {
      error = "position does not load: " + fen;
      return false;
    }
    game.fen = fen;
  }
  return readMovetext(in, *board, game, error);
}

bool recordedGame(const Board& board, int firstMoveNumber, PgnGame& game) {
  game.fen.clear();
  game.moves.clear();
  if (board.gameRecordCount < 1) return false;
  auto replay = std::make_unique<Board>();
  resetBoard(*replay);
  loadRecordedPosition(*replay, board.GameRecord[0]);
  startGameRecord(*replay);
  const std::string fen = boardToFen(*replay, firstMoveNumber);
  if (positionFields(fen) != positionFields(InitialFen) || firstMoveNumber != 1) game.fen = fen;
  for (int i = 1; i < board.gameRecordCount; ++i) {
    Move m;
    UndoRecord undo;
    if (!moveLeadingTo(*replay, board.GameRecord[i], m)) return false;
    makeMove(*replay, m, undo);
    recordGameMove(*replay, m);
    game.moves.push_back(m);
  }
  return true;
}
