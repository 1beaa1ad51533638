// Scores the search gives to mates, stalemates and draws.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "engine/uci.h"
#include "search_fixture.h"

using namespace searchtest;

namespace {

struct MateCase {
  const char* fen;
  const char* bestMove;  // nullptr: several moves mate
  int score;
};

}  // namespace

// Mate at ply p scores (p - 101) x 1024 for the mated side: 102400 for mate in one
// at the root, 100352 for mate in two.
TEST(SearchScores, FindsMatesAndScoresThemByDistance) {
  const MateCase cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 102400},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", 102400},
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", nullptr, 100352},
      {"6k1/8/6K1/8/8/8/8/1R6 w - - 0 1", "b1b8", 102400},
  };
  for (const MateCase& c : cases) {
    setUpPosition(c.fen);
    const SearchResult r = searchToDepth(5);
    EXPECT_EQ(r.score, c.score) << c.fen;
    EXPECT_EQ(searchThread.searcher.pv[0][0].score, c.score) << c.fen;
    if (c.bestMove) {
      EXPECT_EQ(moveToText(r.move), c.bestMove) << c.fen;
    }
  }
}

TEST(SearchScores, MatedAndStalematedRootHaveNoMove) {
  setUpPosition("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  SearchResult r = searchToDepth(3);
  EXPECT_EQ(r.move.from, 255);
  EXPECT_EQ(r.score, -101 * 1024);
  EXPECT_EQ(searchThread.searcher.pvLength[0], 0);

  setUpPosition("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
  r = searchToDepth(3);
  EXPECT_EQ(r.move.from, 255);
  EXPECT_EQ(r.score, 0);
}

// Inside the tree, before the horizon, a stalemate scores 0 and a mate at ply p
// scores (p - 101) x 1024; beyond the horizon a stalemate keeps its static score.
TEST(SearchScores, StalemateAndMateInsideTheTree) {
  setUpPosition("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(searchThread.AlphaBeta(1, 3, -1000, 1000, true), 0);
  EXPECT_EQ(searchThread.Quiesce(1, 1, -1000, 1000), searchThread.evaluator.evaluate(board, Complete));
  EXPECT_LT(searchThread.evaluator.evaluate(board, Complete), -1000);

  setUpPosition("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  EXPECT_EQ(searchThread.AlphaBeta(2, 4, -1000, 1000, true), (2 - 101) * 1024);
  EXPECT_EQ(searchThread.Quiesce(5, 3, -1000, 1000), (5 - 101) * 1024);
}

TEST(SearchScores, FiftyMoveCounterAtHundredScoresZero) {
  setUpPosition("4k3/8/8/8/8/8/3q4/3RK3 w - - 0 90");
  EXPECT_GT(searchToDepth(4).score, 5000);  // the queen is won
  setUpPosition("4k3/8/8/8/8/8/3q4/3RK3 w - - 100 90");
  EXPECT_EQ(searchToDepth(4).score, 0);
  // At depth 1 every reply can fail high by the quiescence probe: the root,
  // scored 0 by the counter, ends the iteration without a line, yet a move is played.
  setUpPosition("8/8/8/5k2/2N5/8/1N6/5K2 b - - 250 80");
  searchThread.searcher.lastScore = 0;  // the window of the last search, drawn by the counter
  const SearchResult shallow = searchToDepth(1);
  EXPECT_NE(shallow.move.from, 255);
  EXPECT_EQ(shallow.score, 0);
}

// Black, a king against two queens, can step into a position that has occurred
// twice in the game: that move scores 0 unsearched and ends the line.
TEST(SearchScores, RepetitionOfAGamePositionScoresZero) {
  setUpPosition("7k/8/8/8/8/8/2QQ4/K7 w - - 0 1");
  const std::vector<std::string> cycle = {"a1b1", "h8g8", "b1a1", "g8h8"};
  playGameMoves(cycle);
  playGameMoves(cycle);
  playGameMoves({"a1b1"});
  ASSERT_EQ(board.sideToMove, Dark);
  searchThread.ResetSearcher(board);
  const SearchResult r = searchToDepth(4);
  EXPECT_EQ(moveToText(r.move), "h8g8");
  EXPECT_EQ(r.score, 0);
  EXPECT_EQ(searchThread.searcher.pvLength[0], 1);

  // Without the history the same position is lost for black.
  setUpPosition("7k/8/8/8/8/8/2QQ4/1K6 b - - 0 1");
  EXPECT_LT(searchToDepth(4).score, -10000);
}

// Every Search and GameStage key at either end of its range: the search's
// window and probe sums stay in range (the sanitizer build checks) and a move
// comes. All at the low end the tree grows fast, so the search has a time limit.
// Every integer setting at either end of its range, alone and all together,
// and the heaviest evaluation (every weight at its top, no normalising shift):
// the search completes its depth with a legal move and a score inside the
// evaluation's bound or a mate. (A probe margin of 0 and weights that pushed
// the evaluation past the window bounds made it run on without end.)
TEST(SearchScores, SettingsAtTheEndsOfTheirRangesStillGiveAMove) {
  const Settings saved = settings;
  std::vector<int Settings::*> fields = {&Settings::OpeningCount, &Settings::EarlyEndingCount,
                                         &Settings::LateEndingCount};
  for (const IntSetting& k : intSettings())
    if (k.offered) fields.push_back(k.field);
  auto stored = [](int Settings::*field, bool high) {
    const SettingRange r = settingRange(field);
    const int value = high ? r.high : r.low;
    return field == &Settings::EarlyEndingCount || field == &Settings::LateEndingCount ? value * 1024 : value;
  };
  std::vector<std::pair<std::string, std::vector<std::pair<int Settings::*, int>>>> cases;
  for (bool high : {false, true}) {
    std::vector<std::pair<int Settings::*, int>> all;
    for (int Settings::*f : fields) {
      all.push_back({f, stored(f, high)});
      cases.push_back({std::to_string(cases.size()) + (high ? " high" : " low"), {{f, stored(f, high)}}});
    }
    cases.push_back({high ? "all high" : "all low", all});
  }
  std::vector<std::pair<int Settings::*, int>> heaviest = {{&Settings::NormalizeS, 0}};
  for (const IntSetting& k : intSettings())
    if (std::string(k.key).find("FactorS") != std::string::npos) heaviest.push_back({k.field, k.high});
  cases.push_back({"heaviest", heaviest});

  for (const auto& [name, values] : cases) {
    settings = saved;
    for (const auto& [field, value] : values) settings.*field = value;
    for (const char* fen : {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                            "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
                            "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"}) {
      setUpPosition(fen);
      SearchResult r{};
      r = thinkOnBoard(3000, 4);  // the budget only ends a search that would not
      EXPECT_FALSE(searchThread.searcher.stopSearch) << name << " " << fen;
      Move found;
      EXPECT_TRUE(::findMove(board, r.move.from, r.move.to, r.move.promote, found)) << name << " " << fen;
      // A fail-hard bound may stand one window past the evaluation's.
      EXPECT_TRUE(std::abs(r.score) <= EvalLimit + settings.AspirationWindow || movesToMate(r.score) != 0)
          << name << " " << fen << " " << r.score;
    }
  }
  settings = saved;
}
