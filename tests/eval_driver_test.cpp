// Evaluation driver: stages, weights, normalisation, counters, game stage and
// colour symmetry, through the real evaluate on loaded positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/state.h"  // the game board and the engine's search
#include "engine/state.h"
#include "eval/eval.h"
#include "base/settings.h"

namespace {

// With every weight 0 these sum to exactly -1 in the Medium stage.
constexpr const char* MinusOneFen = "4k3/8/1p1n4/8/8/1N6/P7/4K3 w - - 0 1";
constexpr const char* MinusOneFenBlack = "4k3/8/1p1n4/8/8/1N6/P7/4K3 b - - 0 1";
constexpr const char* InitialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class EvalDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings = settings;
    savedStage = searchThread.evaluator.gameStage;
    savedRandom = RandomMode;
    resetBoard(board);
  }
  void TearDown() override {
    settings = savedSettings;
    searchThread.evaluator.gameStage = savedStage;
    RandomMode = savedRandom;
  }
  Settings savedSettings;
  int savedStage = Opening;
  bool savedRandom = false;
};

// The colour-mirrored twin: board turned top to bottom, colours swapped.
std::string mirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling, ep, rest;
  in >> placement >> side >> castling >> ep;
  std::getline(in, rest);
  std::vector<std::string> ranks;
  std::stringstream rankStream(placement);
  for (std::string rank; std::getline(rankStream, rank, '/');) ranks.push_back(rank);
  std::reverse(ranks.begin(), ranks.end());
  auto swapCase = [](std::string text) {
    for (char& ch : text) {
      ch = std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(static_cast<unsigned char>(ch))
                                                        : std::toupper(static_cast<unsigned char>(ch));
    }
    return text;
  };
  std::string out;
  for (size_t i = 0; i < ranks.size(); ++i) out += (i ? "/" : "") + swapCase(ranks[i]);
  std::string rights;
  if (castling == "-") {
    rights = "-";
  } else {
    for (char ch : std::string("KQkq")) {
      char twin = std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch);
      if (castling.find(twin) != std::string::npos) rights += ch;
    }
  }
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  return out + " " + (side == "w" ? "b" : "w") + " " + rights + " " + ep + rest;
}

class EvalDriver : public EvalDriverTest {};

TEST_F(EvalDriver, InitialPositionIsZero) {
  for (const char* fen : {InitialFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
    for (int game = Opening; game <= LateEnding; ++game) {
      for (int stage : {Complete, Medium, Fast}) {
        SCOPED_TRACE(std::string(fen) + " game " + std::to_string(game) + " stage " + std::to_string(stage));
        ASSERT_TRUE(loadFen(board, fen));
        searchThread.evaluator.gameStage = game;
        EXPECT_EQ(searchThread.evaluator.evaluateSum(board, stage), 0);
        EXPECT_EQ(searchThread.evaluator.evaluate(board, stage), 0);
      }
    }
  }
}

TEST_F(EvalDriver, CountersPerCallAndStage) {
  ASSERT_TRUE(loadFen(board, InitialFen));
  searchThread.evaluator.evalCounters = EvalCounters{};
  searchThread.evaluator.evaluate(board, Complete);
  searchThread.evaluator.evaluate(board, Medium);
  searchThread.evaluator.evaluate(board, Medium);
  searchThread.evaluator.evaluate(board, Fast);
  searchThread.evaluator.evaluate(board, 7);  // anything but Complete or Medium is Fast
  EXPECT_EQ(searchThread.evaluator.evalCounters.Evals, 5);
  EXPECT_EQ(searchThread.evaluator.evalCounters.Complete, 1);
  EXPECT_EQ(searchThread.evaluator.evalCounters.Medium, 2);
  EXPECT_EQ(searchThread.evaluator.evalCounters.Fast, 2);
}

TEST_F(EvalDriver, CheaperStagesLeaveOtherTermsAlone) {
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/4P3/8/8/R3K3 w - - 0 1"));
  searchThread.evaluator.gameStage = Middlegame;
  searchThread.evaluator.evaluate(board, Complete);
  const EvalTerms complete = searchThread.evaluator.evalTerms;
  ASSERT_NE(complete.rookMobility[Light], 0);
  ASSERT_NE(complete.pawnStructure[Light], 0);
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  searchThread.evaluator.evaluate(board, Fast);
  EXPECT_EQ(searchThread.evaluator.evalTerms.rookMobility[Light], complete.rookMobility[Light]);
  EXPECT_EQ(searchThread.evaluator.evalTerms.pawnStructure[Light], complete.pawnStructure[Light]);
  EXPECT_EQ(searchThread.evaluator.evalTerms.pieceMaterial[Light], 0);
  searchThread.evaluator.evaluate(board, Medium);
  EXPECT_EQ(searchThread.evaluator.evalTerms.rookMobility[Light], complete.rookMobility[Light]);
  EXPECT_EQ(searchThread.evaluator.evalTerms.pawnStructure[Light], 0);
}

// The score is the sum shifted right arithmetically, negated afterwards for black.
TEST_F(EvalDriver, NormalisationAndBlackToMove) {
  struct Case {
    const char* fen;  // white to move; the test also loads it with black to move
    int normalize;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 10},
      {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", 10},
      {"4k3/8/8/8/3p4/8/8/4K3 w - - 0 1", 10},
      {"4k3/8/8/8/3p4/8/8/4K3 w - - 0 1", 13},
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", 0},
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    settings.NormalizeS = c.normalize;
    searchThread.evaluator.gameStage = Middlegame;
    std::string blackFen = c.fen;
    blackFen.replace(blackFen.find(" w "), 3, " b ");
    for (int stage : {Complete, Medium, Fast}) {
      ASSERT_TRUE(loadFen(board, c.fen));
      const int64_t sum = searchThread.evaluator.evaluateSum(board, stage);
      int64_t floorDiv = sum / (int64_t{1} << c.normalize);
      if (sum % (int64_t{1} << c.normalize) < 0) --floorDiv;
      EXPECT_EQ(searchThread.evaluator.evaluate(board, stage), floorDiv);
      ASSERT_TRUE(loadFen(board, blackFen));
      EXPECT_EQ(searchThread.evaluator.evaluateSum(board, stage), sum);
      EXPECT_EQ(searchThread.evaluator.evaluate(board, stage), -floorDiv);
    }
  }
}

TEST_F(EvalDriver, SumOfMinusOne) {
  // With every weight 0 the sum is the plain sum of the term differences.
  for (int Settings::*weight :
       {&Settings::MaterialFactorS, &Settings::PosPawnFactorS, &Settings::PosBishopFactorS,
        &Settings::PosKnightFactorS, &Settings::PosRookFactorS, &Settings::PosKingFactorS,
        &Settings::TwoBishopFactorS, &Settings::RatioFactorS, &Settings::RookPairFactorS,
        &Settings::CastlesFactorS, &Settings::BishopTrapFactorS, &Settings::KnightOutpostFactorS,
        &Settings::BishopOutpostFactorS, &Settings::DevFactorS, &Settings::KnightMobFactorS,
        &Settings::BishopMobFactorS, &Settings::RookMobFactorS, &Settings::QueenMobFactorS,
        &Settings::KingAttackFactorS, &Settings::HotSpotFactorS, &Settings::SoloQueenFactorS}) {
    settings.*weight = 0;
  }
  settings.NormalizeS = 10;
  searchThread.evaluator.gameStage = Middlegame;
  ASSERT_TRUE(loadFen(board, MinusOneFen));
  ASSERT_EQ(searchThread.evaluator.evaluateSum(board, Medium), -1);
  EXPECT_EQ(searchThread.evaluator.evaluate(board, Medium), -1);
  ASSERT_TRUE(loadFen(board, MinusOneFenBlack));
  ASSERT_EQ(searchThread.evaluator.evaluateSum(board, Medium), -1);
  EXPECT_EQ(searchThread.evaluator.evaluate(board, Medium), 1);
}

// Raising a weight by one doubles its term: the sum grows by the term's old contribution.
TEST_F(EvalDriver, WeightChangeDoublesTerm) {
  using PerSide = int (EvalTerms::*)[2];
  struct Case {
    const char* name;
    int Settings::*weight;
    int stage;
    const char* fen;
    PerSide term;         // per-side term, or nullptr for a driver value
    int EvalDriverValues::*value;
  };
  const char* middle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
  const Case cases[] = {
      {"material", &Settings::MaterialFactorS, Fast, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", &EvalTerms::totalMaterial, nullptr},
      {"pawns", &Settings::PosPawnFactorS, Medium, middle, &EvalTerms::pawnStructure, nullptr},
      {"knight squares", &Settings::PosKnightFactorS, Fast, "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", &EvalTerms::knightSquares, nullptr},
      {"bishop squares", &Settings::PosBishopFactorS, Fast, "4k3/8/8/8/3B4/8/8/4K3 w - - 0 1", &EvalTerms::bishopSquares, nullptr},
      {"rook files", &Settings::PosRookFactorS, Medium, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", &EvalTerms::rookFiles, nullptr},
      {"king", &Settings::PosKingFactorS, Medium, "4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", &EvalTerms::kingPosition, nullptr},
      {"rook pair", &Settings::RookPairFactorS, Fast, "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", &EvalTerms::rookPair, nullptr},
      {"two bishops", &Settings::TwoBishopFactorS, Fast, "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", &EvalTerms::twoBishops, nullptr},
      {"trap", &Settings::BishopTrapFactorS, Medium, "4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", &EvalTerms::bishopTrap, nullptr},
      {"knight outpost", &Settings::KnightOutpostFactorS, Medium, "4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", &EvalTerms::knightOutposts, nullptr},
      {"bishop outpost", &Settings::BishopOutpostFactorS, Medium, "4k3/8/8/3B4/2P5/8/8/4K3 w - - 0 1", &EvalTerms::bishopOutposts, nullptr},
      {"knight mobility", &Settings::KnightMobFactorS, Complete, "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", &EvalTerms::knightMobility, nullptr},
      {"bishop mobility", &Settings::BishopMobFactorS, Complete, "4k3/8/8/8/3B4/8/8/4K3 w - - 0 1", &EvalTerms::bishopMobility, nullptr},
      {"rook mobility", &Settings::RookMobFactorS, Complete, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", &EvalTerms::rookMobility, nullptr},
      {"queen mobility", &Settings::QueenMobFactorS, Complete, "4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", &EvalTerms::queenMobility, nullptr},
      {"king attack", &Settings::KingAttackFactorS, Complete, "RQ5k/4N1pp/8/8/8/8/8/K7 b - - 0 1", &EvalTerms::kingAttack, nullptr},
      {"hot spots", &Settings::HotSpotFactorS, Complete, middle, nullptr, &EvalDriverValues::hotSpots},
      {"castling", &Settings::CastlesFactorS, Fast, "r3k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", nullptr, &EvalDriverValues::castling},
      {"ratio", &Settings::RatioFactorS, Fast, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", nullptr, &EvalDriverValues::ratio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(loadFen(board, c.fen));
    searchThread.evaluator.gameStage = Middlegame;
    settings = savedSettings;
    const int64_t before = searchThread.evaluator.evaluateSum(board, c.stage);
    const int64_t raw = c.term ? int64_t{(searchThread.evaluator.evalTerms.*c.term)[Light]} -
                                     (searchThread.evaluator.evalTerms.*c.term)[Dark]
                               : int64_t{searchThread.evaluator.evalDriverValues.*c.value};
    ASSERT_NE(raw, 0);
    const int64_t contribution = raw * (int64_t{1} << (settings.*c.weight));
    settings.*c.weight += 1;
    EXPECT_EQ(searchThread.evaluator.evaluateSum(board, c.stage) - before, contribution);
  }
  // Development only counts in the opening.
  ASSERT_TRUE(loadFen(board, "rnbqkb1r/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1"));
  searchThread.evaluator.gameStage = Opening;
  settings = savedSettings;
  const int64_t before = searchThread.evaluator.evaluateSum(board, Medium);
  ASSERT_EQ(searchThread.evaluator.evalTerms.development[Light] - searchThread.evaluator.evalTerms.development[Dark],
            128);
  settings.DevFactorS += 1;
  EXPECT_EQ(searchThread.evaluator.evaluateSum(board, Medium) - before, int64_t{128} << savedSettings.DevFactorS);
  // The solo queen.
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1"));
  settings = savedSettings;
  const int64_t withQueen = searchThread.evaluator.evaluateSum(board, Fast);
  settings.SoloQueenFactorS += 1;
  EXPECT_EQ(searchThread.evaluator.evaluateSum(board, Fast) - withQueen,
            int64_t{1536} << savedSettings.SoloQueenFactorS);
}

TEST_F(EvalDriver, NormalizeHalvesAndRandomChangesNothing) {
  ASSERT_TRUE(loadFen(board, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"));
  searchThread.evaluator.gameStage = Middlegame;
  const int64_t sum = searchThread.evaluator.evaluateSum(board, Complete);
  const int base = searchThread.evaluator.evaluate(board, Complete);
  settings.NormalizeS += 1;
  const int halved = searchThread.evaluator.evaluate(board, Complete);
  EXPECT_EQ(halved, base >> 1);  // floor of a floor
  EXPECT_EQ(halved, sum >> (savedSettings.NormalizeS + 1));
  settings = savedSettings;
  RandomMode = true;
  settings.RandomFactorS = 20;
  for (int stage : {Complete, Medium, Fast}) {
    RandomMode = false;
    const int plain = searchThread.evaluator.evaluate(board, stage);
    RandomMode = true;
    EXPECT_EQ(searchThread.evaluator.evaluate(board, stage), plain);
  }
}

class EvalGameStage : public EvalDriverTest {};

TEST_F(EvalGameStage, MaterialBoundariesAndHomeSquares) {
  struct Case {
    const char* fen;
    int opponentMaterial;  // lastPieceMaterial of the side not to move
    int expected;
  };
  const char* afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  const Case cases[] = {
      {InitialFen, 12287, LateEnding},
      {InitialFen, 12288, EarlyEnding},  // both tests are strict
      {InitialFen, 20479, EarlyEnding},
      {InitialFen, 20480, Opening},      // on to the home squares: all 16
      {afterE4, 44728, Opening},         // white has 15 of 16
      // Black moved eight pawns: 8 of 16 left, below 16 - 7.
      {"rnbqkbnr/8/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 44728, Middlegame},
      // Seven moved: 9 left.
      {"rnbqkbnr/7p/ppppppp1/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 44728, Opening},
      // Pieces of the wrong kind or colour on home squares do not count.
      {"rnbqkbnr/NNnnnnnn/8/8/8/8/PPPPPP2/RNBQKBNR w - - 0 1", 44728, Middlegame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.opponentMaterial));
    ASSERT_TRUE(loadFen(board, c.fen));
    const int opponent = board.sideToMove ^ 1;
    searchThread.evaluator.evalTerms.lastPieceMaterial[opponent] = c.opponentMaterial;
    searchThread.evaluator.evalTerms.lastPieceMaterial[opponent ^ 1] = 0;  // the mover's material is not read
    searchThread.evaluator.gameStage = -1;
    searchThread.evaluator.computeGameStage(board);
    EXPECT_EQ(searchThread.evaluator.gameStage, c.expected);
  }
}

TEST_F(EvalGameStage, ReadsTheLatestEvaluation) {
  ASSERT_TRUE(loadFen(board, "4k3/8/8/8/8/8/8/R3K3 b - - 0 1"));
  searchThread.evaluator.evaluate(board, Fast);
  EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[Light], 6120);
  EXPECT_EQ(searchThread.evaluator.evalTerms.lastPieceMaterial[Dark], 0);
  searchThread.evaluator.computeGameStage(board);
  EXPECT_EQ(searchThread.evaluator.gameStage, LateEnding);
  ASSERT_TRUE(loadFen(board, "r2qk2r/8/8/8/8/8/8/3QK3 b - - 0 1"));
  searchThread.evaluator.evaluate(board, Fast);
  searchThread.evaluator.computeGameStage(board);  // white's 15000
  EXPECT_EQ(searchThread.evaluator.gameStage, EarlyEnding);
  ASSERT_TRUE(loadFen(board, "r2qk2r/8/8/8/8/8/8/3QK3 w - - 0 1"));
  searchThread.evaluator.evaluate(board, Fast);
  searchThread.evaluator.computeGameStage(board);  // black's 27240, and none of its pawns at home
  EXPECT_EQ(searchThread.evaluator.gameStage, Middlegame);
  // A board with no side to move leaves the stage alone.
  searchThread.evaluator.gameStage = EarlyEnding;
  board.sideToMove = Empty;
  searchThread.evaluator.computeGameStage(board);
  EXPECT_EQ(searchThread.evaluator.gameStage, EarlyEnding);
}

class EvalMirror : public EvalDriverTest {};

struct Snapshot {
  EvalTerms terms;
  EvalDriverValues values;
  int64_t sum;
  int blackShieldDelta;  // the black king's extra -10 per f-file shield, scaled
};

// The black king on the f- to h-files whose most backward f-pawn has moved two
// or more squares gets -34 where a white king would get -24.
int blackShieldDelta() {
  const int king = board.PieceAr[board.darkBegin];
  if (king == OffBoard || fileOf(king) < 5) return 0;
  int backRow = 8;
  for (int row = 7; row >= 0; --row) {
    int sq = row * 8 + 5;
    if (board.piece[sq] == Pawn && board.color[sq] == Dark) backRow = row;
  }
  if (backRow == 8 || backRow < 3) return 0;
  return -10 * std::max(1, searchThread.evaluator.evalTerms.pieceMaterial[Light] / 8192);
}

Snapshot evaluateFen(const std::string& fen, int stage, int game) {
  Snapshot s{};
  EXPECT_TRUE(loadFen(board, fen)) << fen;
  searchThread.evaluator.gameStage = game;
  s.sum = searchThread.evaluator.evaluateSum(board, stage);
  s.terms = searchThread.evaluator.evalTerms;
  s.values = searchThread.evaluator.evalDriverValues;
  s.blackShieldDelta = blackShieldDelta();
  return s;
}

TEST_F(EvalMirror, TwinsGiveOppositeSumsExceptRatioAndShield) {
  using PerSide = int (EvalTerms::*)[2];
  struct Field {
    const char* name;
    PerSide term;
    int lastStage;  // computed in stages up to this one
  };
  const Field fields[] = {
      {"totalMaterial", &EvalTerms::totalMaterial, Fast},   {"pieceMaterial", &EvalTerms::pieceMaterial, Fast},
      {"pawnMaterial", &EvalTerms::pawnMaterial, Fast},     {"twoBishops", &EvalTerms::twoBishops, Fast},
      {"bishopSquares", &EvalTerms::bishopSquares, Fast},   {"knightSquares", &EvalTerms::knightSquares, Fast},
      {"rookPair", &EvalTerms::rookPair, Fast},             {"bishopTrap", &EvalTerms::bishopTrap, Medium},
      {"pawnStructure", &EvalTerms::pawnStructure, Medium}, {"rookFiles", &EvalTerms::rookFiles, Medium},
      {"knightOutposts", &EvalTerms::knightOutposts, Medium}, {"bishopOutposts", &EvalTerms::bishopOutposts, Medium},
      {"development", &EvalTerms::development, Medium},     {"bishopMobility", &EvalTerms::bishopMobility, Complete},
      {"knightMobility", &EvalTerms::knightMobility, Complete}, {"rookMobility", &EvalTerms::rookMobility, Complete},
      {"queenMobility", &EvalTerms::queenMobility, Complete}, {"kingAttack", &EvalTerms::kingAttack, Complete},
  };
  const char* positions[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
      "r4rk1/pp4pp/2n5/2b2p2/8/2N2N2/PP3PPP/R4RK1 w - - 0 1",          // black f-pawn on f5
      "r3k2r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/R3K2R w KQkq - 0 1",
      "r5k1/B1p2ppp/1p6/8/8/8/5PPP/3R2K1 w - - 0 1",                    // trapped bishop, unequal material
      "6k1/5p2/6p1/3p3p/2pP3P/2P2PK1/8/8 w - - 0 1",                     // pawn ending
      "2r3k1/5pp1/4p2p/1N1n4/3P4/6P1/5PKP/2R5 b - - 0 1",
      "RQ5k/4N1pp/8/8/8/8/8/K7 b - - 0 1",                               // king attack
  };
  for (const char* fen : positions) {
    const std::string twin = mirrorFen(fen);
    for (int game = Opening; game <= LateEnding; ++game) {
      for (int stage : {Complete, Medium, Fast}) {
        SCOPED_TRACE(std::string(fen) + " / " + twin + " game " + std::to_string(game) + " stage " +
                     std::to_string(stage));
        const Snapshot a = evaluateFen(fen, stage, game);
        const Snapshot b = evaluateFen(twin, stage, game);
        for (const Field& f : fields) {
          if (stage > f.lastStage) continue;
          EXPECT_EQ((a.terms.*f.term)[Light], (b.terms.*f.term)[Dark]) << f.name;
          EXPECT_EQ((a.terms.*f.term)[Dark], (b.terms.*f.term)[Light]) << f.name;
        }
        EXPECT_EQ(a.terms.soloQueen, -b.terms.soloQueen);
        EXPECT_EQ(a.values.castling, -b.values.castling);
        if (stage == Complete) {
          EXPECT_EQ(a.values.hotSpots, -b.values.hotSpots);
        }
        int64_t shield = 0;
        if (stage != Fast) {
          EXPECT_EQ(a.terms.kingPosition[Dark] - b.terms.kingPosition[Light], a.blackShieldDelta);
          EXPECT_EQ(b.terms.kingPosition[Dark] - a.terms.kingPosition[Light], b.blackShieldDelta);
          // Each twin's black-king extra counts against white in the sum.
          shield = -(int64_t{a.blackShieldDelta} + b.blackShieldDelta);
        }
        const int64_t ratio = int64_t{a.values.ratio} + b.values.ratio;
        EXPECT_EQ(a.sum + b.sum, ratio * (int64_t{1} << settings.RatioFactorS) +
                                     shield * (int64_t{1} << settings.PosKingFactorS));
      }
    }
  }
}

TEST_F(EvalMirror, ExceptionsShowUp) {
  // Unequal material: the ratio term is not antisymmetric.
  const char* fen = "r5k1/B1p2ppp/1p6/8/8/8/5PPP/3R2K1 w - - 0 1";
  const Snapshot a = evaluateFen(fen, Fast, Middlegame);
  const Snapshot b = evaluateFen(mirrorFen(fen), Fast, Middlegame);
  EXPECT_NE(a.values.ratio + b.values.ratio, 0);
  // The black shield on f5 against its white twin on f4.
  const Snapshot c = evaluateFen("r4rk1/pp4pp/2n5/2b2p2/8/2N2N2/PP3PPP/R4RK1 w - - 0 1", Medium, Middlegame);
  EXPECT_EQ(c.blackShieldDelta, -20);  // two knights and two rooks: factor 2
}

}  // namespace
