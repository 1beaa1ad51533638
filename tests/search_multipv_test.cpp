// Several best lines: both searches, in process and through both protocols.
#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

#include "base/settings.h"
#include "kelvo_process.h"
#include "search_fixture.h"

using namespace searchtest;
using testsupport::wordsOf;

namespace {

// Black's queen and rook both hang to the b-pawn: bxa5 wins most, bxc5 next.
// Six legal moves in all.
const char* const TwoCaptures = "7k/8/8/q1r5/1P6/8/8/7K w - - 0 1";
const char* const MateInOne = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";  // Ra8#
const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Shown {
  int rank;
  int depth;
  int score;
  std::vector<Move> pv;
};

// Catches the thinking lines of searches started while it lives.
struct LineCatcher {
  static inline std::vector<Shown> shown;
  SearchHooks saved = searchThread.searchHooks;

  LineCatcher() {
    shown.clear();
    searchThread.searchHooks.thinking = [](const ThinkingLine& l) {
      Shown s{l.multiPv, l.depth, l.score, {}};
      for (int k = 0; k < l.pvLength; ++k) s.pv.push_back(l.pv[k].move);
      shown.push_back(s);
    };
    searchThread.PostMode = true;
  }
  ~LineCatcher() {
    searchThread.searchHooks = saved;
    searchThread.PostMode = false;
  }
};

// Searches the position with the style's search for lines best lines.
SearchResult searchLines(SearchStyle style, const char* fen, int lines, int depth, int64_t nodes = 0,
                         const std::vector<std::string>& listed = {}) {
  const bool post = searchThread.PostMode;  // a LineCatcher's
  setUpPosition(fen);
  searchThread.PostMode = post;
  settings.style = style;
  settings.Threads = 1;
  modernSearch.clearTable();
  SearchRequest request;
  request.root = &board;
  request.budget = Unlimited;
  request.depth = depth;
  request.nodes = nodes;
  request.multiPv = lines;
  for (const std::string& text : listed) request.searchMoves.moves[request.searchMoves.count++] = findMove(text);
  const SearchResult result = runSearch(request);
  settings.style = SearchStyle::Classic;
  return result;
}

// The line plays from the root, move by move.
bool playable(const char* fen, const std::vector<Move>& line) {
  Board b;
  if (!loadFen(b, fen)) return false;
  for (const Move& m : line) {
    UndoRecord undo;
    if (!isLegalMove(b, m) || !makeMove(b, m, undo)) return false;
  }
  return true;
}

// The result's lines: count as expected, distinct legal root moves, best first, the move played first.
void expectRanked(const SearchResult& r, const char* fen, int count, int depth, const std::string& where) {
  ASSERT_EQ(r.lineCount, count) << where;
  std::set<uint32_t> moves;
  for (int k = 0; k < r.lineCount; ++k) {
    EXPECT_TRUE(playable(fen, {r.lines[k].move})) << where << " line " << k + 1;
    moves.insert(r.lines[k].move.raw());
    EXPECT_EQ(r.lines[k].depth, depth) << where << " line " << k + 1;
    if (k > 0) {
      EXPECT_GE(r.lines[k - 1].score, r.lines[k].score) << where << " line " << k + 1;
    }
  }
  EXPECT_EQ(static_cast<int>(moves.size()), count) << where;
  EXPECT_EQ(r.lines[0].move, r.move) << where;
  EXPECT_EQ(r.lines[0].score, r.score) << where;
}

struct StyleCase {
  SearchStyle style;
  const char* name;
  int depth;  // a search of a few milliseconds
};
const StyleCase Styles[] = {{SearchStyle::Classic, "classic", 4}, {SearchStyle::Modern, "modern", 7}};

}  // namespace

// Each iteration shows its lines ranked 1..N, best first, each a line that
// plays from the root; the result holds the last iteration's in that order.
// Asked for more lines than there are moves: one line per legal move.
TEST(SearchMultiPv, LinesAreDistinctLegalAndRankedInBothSearches) {
  for (const StyleCase& c : Styles) {
    for (int wanted : {2, 3, 32}) {
      const std::string where = std::string(c.name) + " MultiPV " + std::to_string(wanted);
      LineCatcher catcher;
      const SearchResult r = searchLines(c.style, TwoCaptures, wanted, c.depth);
      const int count = std::min(wanted, 6);
      expectRanked(r, TwoCaptures, count, c.depth, where);
      EXPECT_EQ(r.lines[0].move, findMove("b4a5")) << where;
      EXPECT_EQ(r.lines[1].move, findMove("b4c5")) << where;

      const std::vector<Shown>& shown = LineCatcher::shown;
      ASSERT_FALSE(shown.empty()) << where;
      ASSERT_EQ(static_cast<int>(shown.size()) % count, 0) << where;
      for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        EXPECT_EQ(s.rank, static_cast<int>(i % count) + 1) << where << " shown " << i;
        EXPECT_TRUE(playable(TwoCaptures, s.pv)) << where << " shown " << i;
        if (s.rank > 1) {
          EXPECT_EQ(s.depth, shown[i - 1].depth) << where << " shown " << i;
          EXPECT_LE(s.score, shown[i - 1].score) << where << " shown " << i;
          EXPECT_NE(s.pv[0], shown[i - 1].pv[0]) << where << " shown " << i;
        }
      }
      EXPECT_EQ(shown.back().depth, c.depth) << where;
      EXPECT_EQ(shown[shown.size() - count].pv[0], r.move) << where;
    }
  }
}

// A mate leads the lines with its mate score; go mate ends the search there.
TEST(SearchMultiPv, MateLeadsAndEndsAMateSearch) {
  for (const StyleCase& c : Styles) {
    SearchResult r = searchLines(c.style, MateInOne, 3, c.depth);
    expectRanked(r, MateInOne, 3, r.lines[0].depth, c.name);  // a search may end at the mate
    EXPECT_EQ(r.move, findMove("a1a8")) << c.name;
    EXPECT_EQ(movesToMate(r.lines[0].score), 1) << c.name;
    EXPECT_EQ(movesToMate(r.lines[1].score), 0) << c.name;
  }
  setUpPosition(MateInOne);
  SearchRequest request;
  request.root = &board;
  request.budget = Unlimited;
  request.mate = 1;
  request.multiPv = 2;
  LineCatcher catcher;
  const SearchResult r = runSearch(request);
  EXPECT_EQ(r.move, findMove("a1a8"));
  ASSERT_FALSE(LineCatcher::shown.empty());
  EXPECT_LE(LineCatcher::shown.back().depth, 2);
}

// Lines only among the listed moves, as many as are listed.
TEST(SearchMultiPv, SearchMovesLimitTheLines) {
  for (const StyleCase& c : Styles) {
    setUpPosition(Start);
    const std::vector<std::string> listed = {"a2a3", "g1f3"};
    const SearchResult r = searchLines(c.style, Start, 4, c.depth, 0, listed);
    expectRanked(r, Start, 2, c.depth, c.name);
    for (int k = 0; k < r.lineCount; ++k)
      EXPECT_TRUE(r.lines[k].move == findMove("a2a3") || r.lines[k].move == findMove("g1f3")) << c.name;
  }
}

// A node limit ends the search inside an iteration, in any of its lines: the
// result still holds distinct legal lines, at most as many as asked, led by
// the move played.
TEST(SearchMultiPv, InterruptedSearchesKeepLegalLines) {
  for (const StyleCase& c : Styles) {
    for (int64_t nodes : {1, 700, 4000, 30000, 150000}) {
      const std::string where = std::string(c.name) + " nodes " + std::to_string(nodes);
      const SearchResult r = searchLines(c.style, Start, 3, 0, nodes);
      ASSERT_GE(r.lineCount, 1) << where;
      ASSERT_LE(r.lineCount, 3) << where;
      std::set<uint32_t> moves;
      for (int k = 0; k < r.lineCount; ++k) {
        EXPECT_TRUE(playable(Start, {r.lines[k].move})) << where;
        moves.insert(r.lines[k].move.raw());
        if (k == 0) continue;
        // The interrupted iteration's lines lead, best first; the older ones follow.
        const RootLine& above = r.lines[k - 1];
        EXPECT_GE(above.depth, r.lines[k].depth) << where;
        EXPECT_LE(above.depth, r.lines[k].depth + 1) << where;
        if (above.depth == r.lines[k].depth) {
          EXPECT_GE(above.score, r.lines[k].score) << where;
        }
      }
      EXPECT_EQ(static_cast<int>(moves.size()), r.lineCount) << where;
      EXPECT_EQ(r.lines[0].move, r.move) << where;
    }
  }
}

// A search for several lines leaves nothing behind: the next single-line
// search is the one a fresh start gives, node for node, and reports no lines.
TEST(SearchMultiPv, OneLineAfterSeveralIsUnchanged) {
  for (const StyleCase& c : Styles) {
    const SearchResult before = searchLines(c.style, Start, 1, c.depth);
    const int64_t nodes = searchThread.stats.Nodes;
    searchLines(c.style, Start, 5, c.depth);
    const SearchResult after = searchLines(c.style, Start, 1, c.depth);
    EXPECT_EQ(searchThread.stats.Nodes, nodes) << c.name;
    EXPECT_EQ(after.move, before.move) << c.name;
    EXPECT_EQ(after.lineCount, 0) << c.name;
  }
}

namespace {

constexpr int Timeout = 20000;

std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::vector<std::string> found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

std::string wordAfter(const std::string& line, const std::string& key) {
  const std::vector<std::string> w = wordsOf(line);
  for (size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == key) return w[i + 1];
  return "";
}

// A word that must be a number; a failed test names the line instead of throwing.
int numberIn(const std::string& word, const std::string& line) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  const bool number = !word.empty() && error == std::errc{} && end == word.data() + word.size();
  EXPECT_TRUE(number) << "not a number: '" << word << "' in: " << line;
  return number ? value : 0;
}

// The moves after "pv" (UCI) or after the first four fields (xboard).
std::vector<Move> lineMoves(const char* fen, const std::vector<std::string>& texts) {
  Board b;
  EXPECT_TRUE(loadFen(b, fen));
  std::vector<Move> moves;
  for (const std::string& text : texts) {
    Move m;
    UndoRecord undo;
    if (!findMove(b, text, m) || !makeMove(b, m, undo)) return {};
    moves.push_back(m);
  }
  return moves;
}

}  // namespace

// UCI: per depth "info multipv K depth D seldepth S score ... pv ..." for
// K = 1..N, best first; the best move is line 1's; searchmoves limits the
// lines; MultiPV 1 prints the single line as always.
TEST(MultiPvEndToEnd, UciInfoLinesInBothSearches) {
  for (const char* style : {"Classic", "Modern"}) {
    KelvoProcess k("[Main]\nDebugFile=kelvo.log\n");
    for (const std::string& line :
         {std::string("uci"), "setoption name Style value " + std::string(style), std::string("setoption name MultiPV value 3"),
          "position fen " + std::string(TwoCaptures), std::string(style[0] == 'C' ? "go depth 4" : "go depth 8")})
      k.send(line);
    ASSERT_TRUE(k.readUntil("bestmove ", Timeout)) << k.output();
    ASSERT_TRUE(k.readUntil("\n", Timeout, k.output().find("bestmove "))) << k.output();
    const std::string out = k.output();
    EXPECT_NE(out.find("option name MultiPV type spin default 1 min 1 max 32\n"), std::string::npos) << out;
    const std::vector<std::string> info = linesStarting(out, "info multipv");
    ASSERT_GE(info.size(), 3u) << out;
    EXPECT_EQ(info.size() % 3, 0u) << out;
    for (size_t i = 0; i < info.size(); ++i) {
      const std::vector<std::string> w = wordsOf(info[i]);
      ASSERT_GE(w.size(), 12u) << info[i];
      EXPECT_EQ(w[2], std::to_string(i % 3 + 1)) << info[i];
      EXPECT_EQ(w[3], "depth") << info[i];
      EXPECT_EQ(w[5], "seldepth") << info[i];
      EXPECT_GE(numberIn(w[6], info[i]), numberIn(w[4], info[i])) << info[i];
      EXPECT_EQ(w[7], "score") << info[i];
      const size_t pv = info[i].find(" pv ");
      ASSERT_NE(pv, std::string::npos) << info[i];
      EXPECT_FALSE(lineMoves(TwoCaptures, wordsOf(info[i].substr(pv + 4))).empty()) << info[i];
      if (i % 3 > 0) {
        EXPECT_LE(numberIn(wordAfter(info[i], "cp"), info[i]), numberIn(wordAfter(info[i - 1], "cp"), info[i - 1]))
            << info[i];
      }
    }
    const size_t last = info.size() - 3;
    EXPECT_EQ(wordAfter(info[last], "pv"), "b4a5") << out;
    EXPECT_EQ(wordAfter(info[last + 1], "pv"), "b4c5") << out;
    EXPECT_EQ(wordAfter(linesStarting(out, "bestmove").back(), "bestmove"), "b4a5") << out;

    // searchmoves: two lines among the two listed moves.
    size_t from = k.output().size();
    k.send("position startpos");
    k.send("go depth 3 searchmoves h2h3 b1c3");
    ASSERT_TRUE(k.readUntil("bestmove ", Timeout, from)) << k.output();
    ASSERT_TRUE(k.readUntil("\n", Timeout, k.output().find("bestmove ", from))) << k.output();
    std::vector<std::string> listed = linesStarting(k.output().substr(from), "info multipv");
    ASSERT_FALSE(listed.empty()) << k.output().substr(from);
    EXPECT_EQ(listed.size() % 2, 0u) << k.output().substr(from);
    std::set<std::string> heads;
    for (const std::string& line : listed) {
      EXPECT_NE(wordAfter(line, "multipv"), "3") << line;
      heads.insert(wordAfter(line, "pv"));
    }
    EXPECT_EQ(heads, (std::set<std::string>{"h2h3", "b1c3"})) << k.output().substr(from);

    // Back to one line: the usual info lines.
    from = k.output().size();
    k.send("setoption name MultiPV value 1");
    k.send("go depth 3");
    ASSERT_TRUE(k.readUntil("bestmove ", Timeout, from)) << k.output();
    EXPECT_EQ(k.output().find("multipv", from), std::string::npos) << k.output().substr(from);
    EXPECT_FALSE(linesStarting(k.output().substr(from), "info depth 3 score").empty()) << k.output().substr(from);
    k.send("quit");
    EXPECT_EQ(k.waitExit(Timeout), 0);
  }
}

// xboard: the option's feature line, "option MultiPV=N", and N thinking lines
// per depth in order, best first, in analysis and for the engine's own move.
TEST(MultiPvEndToEnd, XboardThinkingLinesBestFirst) {
  KelvoProcess k("[Main]\nDebugFile=kelvo.log\n");
  for (const std::string& line : {std::string("xboard"), std::string("protover 2"), std::string("option MultiPV=4"),
                                  std::string("post"), std::string("force"), "setboard " + std::string(TwoCaptures),
                                  std::string("sd 3"), std::string("go")})
    k.send(line);
  ASSERT_TRUE(k.readUntil("move ", Timeout)) << k.output();
  ASSERT_TRUE(k.readUntil("\n", Timeout, k.output().find("move "))) << k.output();
  const std::string out = k.output();
  EXPECT_NE(out.find("\nfeature option=\"MultiPV -spin 1 1 32\"\n"), std::string::npos) << out;
  std::vector<std::vector<std::string>> thinking;
  for (const std::string& line : linesStarting(out, " ")) thinking.push_back(wordsOf(line));
  ASSERT_EQ(thinking.size(), 12u) << out;  // depths 1..3, four lines each
  for (size_t i = 0; i < thinking.size(); ++i) {
    const std::vector<std::string>& w = thinking[i];
    ASSERT_GE(w.size(), 5u);
    EXPECT_EQ(w[0], std::to_string(i / 4 + 1)) << out;
    EXPECT_FALSE(lineMoves(TwoCaptures, std::vector<std::string>(w.begin() + 4, w.end())).empty()) << out;
    if (i % 4 > 0) {
      EXPECT_LE(std::stoi(w[1]), std::stoi(thinking[i - 1][1])) << out;
      EXPECT_NE(w[4], thinking[i - 1][4]) << out;
    }
  }
  EXPECT_EQ(thinking[8][4], "b4a5") << out;
  EXPECT_EQ(thinking[9][4], "b4c5") << out;
  EXPECT_NE(out.find("\nmove b4a5\n"), std::string::npos) << out;

  // Analysis shows the lines too; more lines than moves: one per move.
  const size_t from = k.output().size();
  k.send("force");  // the engine plays White: a new position would start its own search
  k.send("option MultiPV=32");
  k.send("setboard " + std::string(TwoCaptures));
  k.send("analyze");
  ASSERT_TRUE(k.readUntil("\n 2 ", Timeout, from)) << k.output().substr(from);
  k.send("exit");
  k.send("ping 7");
  ASSERT_TRUE(k.readUntil("pong 7", Timeout, from)) << k.output().substr(from);
  size_t depthOne = 0;
  for (const std::string& line : linesStarting(k.output().substr(from), " 1 ")) depthOne += !line.empty();
  EXPECT_EQ(depthOne, 6u) << k.output().substr(from);
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
}
