// makebook: builds the engine's opening book from a directory of named
// openings (tab-separated files with columns eco, name, pgn, uci).
//
//   makebook <openings-dir> [--engine PATH|none] [--depth N] [--margin CP] [--max-loss CP]
//            [--top N] > kelvo.book
//
// Each opening's moves (standard algebraic notation) are replayed on the
// engine's own board: every move must match exactly one legal generated move.
// Kept are the sound openings after 1.e4, 1.d4, 1.c4 and 1.Nf3: no gambits,
// traps or irregular replies (by name and ECO code), and, when a UCI engine
// is at hand, no line whose final position it scores beyond the margin for
// either side, nor one with a move that is not among the engine's first
// choices or loses more than the allowed amount against its best (the book's
// moves are played without thought, so a weak sideline move would be repeated
// game after game). Duplicates and lines that another line extends are dropped;
// the rest is written one line per variation in a fixed shuffled order, so
// that the book's search from a random place finds varied replies.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"

namespace {

// The board the openings are replayed on.
Board board;

constexpr int MaxBookMoves = 63;       // the probe reads lines of at most 255 characters
constexpr int DefaultDepth = 12;
constexpr int DefaultMarginCp = 70;
constexpr int DefaultMaxLossCp = 40;
constexpr int DefaultTopMoves = 5;
constexpr int MateScore = 100000;
constexpr unsigned ShuffleSeed = 20221201;
constexpr const char* FirstMoves[] = {"e2e4", "d2d4", "c2c4", "g1f3"};
// ECO groups of irregular openings and replies: odd first moves (A00),
// uncommon defences to 1.e4 (B00), and the oddities of the King's pawn and
// King's knight games (C20, C40); the King's Gambit (C30-C39).
constexpr const char* ExcludedEco[] = {"A00", "B00", "C20", "C40", "C30", "C31", "C32", "C33",
                                       "C34", "C35", "C36", "C37", "C38", "C39"};
// Name words of lines that give material or position away for no return.
constexpr const char* ExcludedWords[] = {"gambit", "trap", "bongcloud", "wayward queen", "irregular",
                                         "fishing pole", "fried liver", "traxler", "wilkes-barre",
                                         "blackburne shilling", "hammerschlag", "fool's mate",
                                         "frankenstein-dracula"};
// Opening families named after a gambit that are main lines themselves.
constexpr const char* SoundGambitFamilies[] = {"queen's gambit accepted", "queen's gambit declined",
                                               "queen's gambit refused", "queen's gambit"};

struct Opening {
  std::string eco, name, pgn, uci;
};

struct Options {
  std::string dir;
  std::string engine;  // empty: none
  int depth = DefaultDepth;
  int marginCp = DefaultMarginCp;
  int maxLossCp = DefaultMaxLossCp;
  int topMoves = DefaultTopMoves;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

std::vector<Opening> readOpenings(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".tsv") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  std::vector<Opening> openings;
  for (const std::string& path : files) {
    std::ifstream in(path);
    std::string line;
    std::map<std::string, size_t> column;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> cells = split(line, '\t');
      if (column.empty()) {
        for (size_t i = 0; i < cells.size(); ++i) column[cells[i]] = i;
        if (!column.count("eco") || !column.count("name") || !column.count("pgn")) {
          std::cerr << path << ": no eco, name and pgn columns\n";
          break;
        }
        continue;
      }
      auto cell = [&](const char* key) {
        auto it = column.find(key);
        return it != column.end() && it->second < cells.size() ? cells[it->second] : std::string();
      };
      openings.push_back({cell("eco"), cell("name"), cell("pgn"), cell("uci")});
    }
  }
  return openings;
}

bool excludedByName(const Opening& o) {
  for (const char* eco : ExcludedEco)
    if (o.eco == eco) return true;
  std::string name = lower(o.name);
  for (const char* family : SoundGambitFamilies) {
    const std::string f = family;
    if (name.compare(0, f.size(), f) == 0) {
      name.erase(0, f.size());
      break;
    }
  }
  for (const char* word : ExcludedWords)
    if (name.find(word) != std::string::npos) return true;
  return false;
}

// The SAN tokens of a move list such as "1. e4 e5 2. Nf3".
std::vector<std::string> sanTokens(const std::string& pgn) {
  std::vector<std::string> tokens;
  std::istringstream in(pgn);
  std::string token;
  while (in >> token) {
    if (std::isdigit(static_cast<unsigned char>(token[0]))) {
      const size_t dot = token.find_last_of('.');
      if (dot == std::string::npos) continue;  // a result such as 1-0
      token.erase(0, dot + 1);
      if (token.empty()) continue;
    }
    while (!token.empty() && std::strchr("+#!?", token.back())) token.pop_back();
    if (!token.empty()) tokens.push_back(token);
  }
  return tokens;
}

int squareOf(char file, char rank) { return (file - 'a') + 8 * ('8' - rank); }

// Finds the one legal move of the board's position that a SAN token names and
// makes it; an error text otherwise.
std::optional<std::string> playSan(const std::string& san, Move& played) {
  if (san.find('=') != std::string::npos) return "promotion";
  int kind = Pawn, to = -1, fromFile = -1, fromRank = -1;
  bool castle = false, longCastle = false;
  if (san == "O-O" || san == "0-0" || san == "O-O-O" || san == "0-0-0") {
    kind = King;
    castle = true;
    longCastle = san.size() == 5;
  } else {
    std::string body;
    for (char c : san)
      if (c != 'x' && c != '-') body += c;
    if (body.empty()) return "cannot read " + san;
    size_t at = 0;
    if (const char* hit = std::strchr(PieceLetters, body[0]); hit && body[0] != 'P' && *hit) {
      kind = static_cast<int>(hit - PieceLetters);
      at = 1;
    }
    if (body.size() < at + 2) return "cannot read " + san;
    const char destFile = body[body.size() - 2], destRank = body[body.size() - 1];
    if (destFile < 'a' || destFile > 'h' || destRank < '1' || destRank > '8') return "cannot read " + san;
    to = squareOf(destFile, destRank);
    for (size_t i = at; i + 2 < body.size(); ++i) {
      if (body[i] >= 'a' && body[i] <= 'h') fromFile = body[i] - 'a';
      else if (body[i] >= '1' && body[i] <= '8') fromRank = '8' - body[i];
      else return "cannot read " + san;
    }
    if (kind == Pawn && fromFile < 0) fromFile = destFile - 'a';
  }

  ScoredMove list[MaxMovesPerPosition];
  int count = 0;
  generateMoves(board, list, count);
  int legal = 0;
  Move found{};
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    if (board.piece[m.from] != kind || (m.bits & Promotion)) continue;
    if (castle) {
      const int step = fileOf(m.to) - fileOf(m.from);
      if (!(m.bits & Castle) || step != (longCastle ? -2 : 2)) continue;
    } else {
      if (m.to != to || (m.bits & Castle)) continue;
      if (fromFile >= 0 && fileOf(m.from) != fromFile) continue;
      if (fromRank >= 0 && rowOf(m.from) != fromRank) continue;
    }
    UndoRecord undo;
    if (!makeMove(board, m, undo)) continue;
    takeBack(board, m, undo);
    ++legal;
    found = m;
  }
  if (legal != 1) return (legal == 0 ? "no legal move for " : "ambiguous ") + san;
  UndoRecord undo;
  makeMove(board, found, undo);
  played = found;
  return std::nullopt;
}

// The opening as concatenated four-character moves, or an error text.
std::optional<std::string> convert(const Opening& o, std::string& text) {
  resetBoard(board);
  text.clear();
  const std::vector<std::string> sans = sanTokens(o.pgn);
  const std::vector<std::string> ucis = split(o.uci, ' ');
  if (sans.empty()) return "no moves";
  for (size_t i = 0; i < sans.size(); ++i) {
    Move m;
    if (auto error = playSan(sans[i], m)) return error;
    const std::string move = moveToText(m);
    if (!o.uci.empty() && (i >= ucis.size() || ucis[i] != move))
      return "move " + std::to_string(i + 1) + " is " + move + " here, " +
             (i < ucis.size() ? ucis[i] : "missing") + " in the uci column";
    text += move;
  }
  return std::nullopt;
}

// A UCI engine on two pipes, asked for the score of positions.
class UciEngine {
 public:
  bool start(const std::string& path) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::dup2(toChild[0], STDIN_FILENO);
      ::dup2(fromChild[1], STDOUT_FILENO);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = ::fdopen(toChild[1], "w");
    out_ = ::fdopen(fromChild[0], "r");
    send("uci");
    if (!waitFor("uciok")) return false;
    send("setoption name Threads value 1");
    send("setoption name Hash value 16");
    send("isready");
    return waitFor("readyok");
  }
  ~UciEngine() {
    if (in_) {
      send("quit");
      std::fclose(in_);
    }
    if (out_) std::fclose(out_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // The best moves after the moves (at most topMoves of them, best first),
  // each with its score in centipawns for the side to move; mates count as huge.
  std::vector<std::pair<std::string, int>> analyse(const std::string& moves, int depth, int topMoves) {
    std::string list;
    for (size_t i = 0; i + 4 <= moves.size(); i += 4) {
      list += ' ';
      list.append(moves, i, 4);
    }
    send("setoption name MultiPV value " + std::to_string(topMoves));
    send("ucinewgame");
    send("position startpos moves" + list);
    send("go depth " + std::to_string(depth));
    std::map<int, std::pair<std::string, int>> lines;  // by rank
    std::string line;
    while (readLine(line)) {
      if (line.compare(0, 8, "bestmove") == 0) break;
      if (line.compare(0, 5, "info ") != 0 || line.find(" pv ") == std::string::npos) continue;
      std::istringstream words(line.substr(5));
      std::string word, unit, first;
      int rank = 1, value = 0;
      bool scored = false;
      while (words >> word) {
        if (word == "multipv") words >> rank;
        else if (word == "score") {
          words >> unit >> value;
          scored = unit == "cp" || unit == "mate";
          if (unit == "mate") value = value > 0 ? MateScore : -MateScore;
        } else if (word == "pv") {
          words >> first;
          break;
        }
      }
      if (scored && !first.empty()) lines[rank] = {first, value};
    }
    std::vector<std::pair<std::string, int>> best;
    for (const auto& [rank, entry] : lines) best.push_back(entry);
    return best;
  }

 private:
  void send(const std::string& line) {
    std::fputs((line + "\n").c_str(), in_);
    std::fflush(in_);
  }
  bool readLine(std::string& line) {
    char buffer[4096];
    if (!std::fgets(buffer, sizeof buffer, out_)) return false;
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
  }
  bool waitFor(const std::string& word) {
    std::string line;
    while (readLine(line))
      if (line == word) return true;
    return false;
  }

  pid_t pid_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

std::string findEngine() {
  for (const char* path : {"/usr/games/stockfish", "/usr/bin/stockfish", "/usr/local/bin/stockfish"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

// Moves from the start -> the engine's best moves there with their scores.
using ScoreCache = std::map<std::string, std::vector<std::pair<std::string, int>>>;

// The reason to drop a line, or nullptr to keep it: a move outside the
// engine's first choices or losing more than the allowed amount against its
// best, or a final position beyond the margin for either side.
const char* judge(UciEngine& engine, ScoreCache& scores, const std::string& line, const Options& options) {
  auto analysis = [&](size_t plies) -> const std::vector<std::pair<std::string, int>>& {
    const std::string moves = line.substr(0, plies * 4);
    auto hit = scores.find(moves);
    if (hit == scores.end()) hit = scores.emplace(moves, engine.analyse(moves, options.depth, options.topMoves)).first;
    return hit->second;
  };
  const size_t plies = line.size() / 4;
  for (size_t ply = 0; ply < plies; ++ply) {
    const auto& best = analysis(ply);
    if (best.empty()) return "engine gave no score";
    const std::string move = line.substr(ply * 4, 4);
    auto chosen = std::find_if(best.begin(), best.end(), [&](const auto& entry) { return entry.first == move; });
    if (chosen == best.end()) return "not among the engine's first choices";
    if (best.front().second - chosen->second > options.maxLossCp) return "weak move";
  }
  const auto& last = analysis(plies);
  if (last.empty()) return "engine gave no score";
  if (std::abs(last.front().second) >= options.marginCp) return "final score";
  return nullptr;
}

bool parseOptions(int argc, char** argv, Options& options) {
  bool engineGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--engine" && hasValue) {
      options.engine = argv[++i];
      engineGiven = true;
      if (options.engine == "none") options.engine.clear();
    } else if (arg == "--depth" && hasValue) {
      options.depth = std::atoi(argv[++i]);
    } else if (arg == "--margin" && hasValue) {
      options.marginCp = std::atoi(argv[++i]);
    } else if (arg == "--max-loss" && hasValue) {
      options.maxLossCp = std::atoi(argv[++i]);
    } else if (arg == "--top" && hasValue) {
      options.topMoves = std::atoi(argv[++i]);
    } else if (options.dir.empty() && arg[0] != '-') {
      options.dir = arg;
    } else {
      return false;
    }
  }
  if (!engineGiven) options.engine = findEngine();
  return !options.dir.empty() && options.depth > 0 && options.marginCp > 0 && options.maxLossCp > 0 &&
         options.topMoves > 0;
}

// Drops lines that are the beginning of another line: after sorting, such a
// line is the beginning of the line that follows it.
std::vector<std::string> longestLines(std::set<std::string> lines) {
  std::vector<std::string> sorted(lines.begin(), lines.end());
  std::vector<std::string> kept;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const bool extended = i + 1 < sorted.size() && sorted[i + 1].compare(0, sorted[i].size(), sorted[i]) == 0;
    if (!extended) kept.push_back(sorted[i]);
  }
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::cerr << "usage: makebook <openings-dir> [--engine PATH|none] [--depth N] [--margin CP]"
                 " [--max-loss CP] [--top N] > kelvo.book\n";
    return 2;
  }
  const std::vector<Opening> openings = readOpenings(options.dir);
  if (openings.empty()) {
    std::cerr << "makebook: no openings read from " << options.dir << "\n";
    return 1;
  }

  std::optional<UciEngine> engine;
  if (!options.engine.empty()) {
    engine.emplace();
    if (!engine->start(options.engine)) {
      std::cerr << "makebook: cannot run " << options.engine << "\n";
      return 1;
    }
    std::cerr << "makebook: scoring positions with " << options.engine << " at depth " << options.depth
              << ": each move among its first " << options.topMoves << " and within " << options.maxLossCp
              << " centipawns of its best, final margin " << options.marginCp << " centipawns\n";
  } else {
    std::cerr << "makebook: no UCI engine, lines are filtered by name and ECO code only\n";
  }

  std::map<std::string, int> dropped;
  ScoreCache scores;
  std::set<std::string> lines;
  int done = 0;
  for (const Opening& o : openings) {
    ++done;
    if (engine && done % 200 == 0)
      std::cerr << "  " << done << " of " << openings.size() << ", " << scores.size() << " positions scored\n";
    std::string text;
    if (auto error = convert(o, text)) {
      if (*error != "promotion") std::cerr << o.eco << " " << o.name << ": " << *error << "\n";
      ++dropped[*error == "promotion" ? "promotion" : "not legal"];
      continue;
    }
    const std::string first = text.substr(0, 4);
    if (std::find(std::begin(FirstMoves), std::end(FirstMoves), first) == std::end(FirstMoves)) {
      ++dropped["first move"];
      continue;
    }
    if (excludedByName(o)) {
      ++dropped["name or ECO"];
      continue;
    }
    if (text.size() > MaxBookMoves * 4) text.resize(MaxBookMoves * 4);
    if (engine) {
      if (const char* reason = judge(*engine, scores, text, options)) {
        ++dropped[reason];
        continue;
      }
    }
    lines.insert(text);
  }

  std::vector<std::string> book = longestLines(lines);
  std::mt19937 shuffle(ShuffleSeed);
  for (size_t i = book.size(); i > 1; --i) std::swap(book[i - 1], book[shuffle() % i]);
  for (const std::string& line : book) std::cout << line << "\n";

  std::cerr << "makebook: " << openings.size() << " openings, " << lines.size() << " kept, " << book.size()
            << " lines written";
  for (const auto& [reason, n] : dropped) std::cerr << "; " << n << " dropped (" << reason << ")";
  std::cerr << "\n";
  return 0;
}
