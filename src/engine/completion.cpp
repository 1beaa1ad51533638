// Playing the engine's chosen move: the move line, game ends, resignation and
// the statistics of the decision.
#include "base/output.h"
#include "base/platform.h"
#include "base/score.h"
#include "board/board.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/reporter.h"
#include "engine/game.h"
#include "eval/eval.h"

namespace {

constexpr int ResignThreshold = -16000;
constexpr int ResignAfter = 4;

void announce(const std::string& text) { DebugLog("Engine", text, ""); }

// True when the engine resigns with this score.
bool countTowardsResignation(int score) {
  if (score < ResignThreshold) {
    if (game.ResignCounter >= ResignAfter) return false;
    ++game.ResignCounter;
    if (game.ResignCounter < ResignAfter) {
      report().resignCount(game.ResignCounter);
      return false;
    }
    report().resign();
    game.EngineActive = false;
    return true;
  }
  if (game.ResignCounter > 0) report().resignCountReset();
  game.ResignCounter = 0;
  return false;
}

void printStatistics(int score) {
  const SearchStats& stats = searchThread.stats;
  const EvalCounters& evalCounters = searchThread.evaluator.evalCounters;
  const DecisionStatistics figures{score, evalCounters.Evals, stats.Nodes, elapsedMs() - searchThread.SearchStartClock};
  announce(report().statistics(figures));
  DebugLog("Engine",
           format("Evaluations Complete/Medium/Fast: %lld/%lld/%lld/ \n",
                  static_cast<long long>(evalCounters.Complete),
                  static_cast<long long>(evalCounters.Medium),
                  static_cast<long long>(evalCounters.Fast)),
           "");
  DebugLog("Engine",
           format("QSkips/StaticSkips/NullSkips: %lld/%lld/%lld HashNodes/Hits: %lld/%lld AvgMoves/Node %4.2f\n",
                  static_cast<long long>(stats.QSkips), static_cast<long long>(stats.StaticSkips),
                  static_cast<long long>(stats.NullSkips), static_cast<long long>(stats.HashNodes),
                  static_cast<long long>(stats.Hits),
                  static_cast<double>(stats.MovesSearched) / static_cast<double>(stats.NodesExpanded)),
           "");
}

// Plays the move and reports what it leads to; an illegal move is refused.
void playMove(Move m, int score) {
  UndoRecord undo;
  if (!makeMove(game.board, m, undo)) {
    DebugLog("Engine", "Error - search ended with illegal move!", "\n");
    report().searchEndedIllegal();
    game.EngineActive = false;
    return;
  }
  announce(report().engineMove(game.MoveNumber, m));
  // Only a drawn score claims a repetition: the search saw it.
  game.moveMade(m, score == 0);
  const bool resigned = countTowardsResignation(score);
  if (score == MateInOneScore) {
    announce(report().gameEnd(game.EngineSide == Light ? GameEnd::WhiteMates : GameEnd::BlackMates));
    game.EngineActive = false;
  }
  if (resigned) declareGameResult(game.EngineSide == Light ? 2 : 0);  // the position after the move
  showMovePlayed(m);
  game.PonderBlocked = false;
  DebugLog("Engine", "Engine move applied", "\n");
}

}  // namespace

void completeEngineMove(const SearchResult& result) {
  const Move m = result.move;
  const int s = result.score;
  if (m.isNone()) {
    // No legal move: mate when in check, whatever the score (a fifty-move
    // counter past 100 holds a mated root at 0), else stalemate.
    if (inCheck(game.board, game.board.sideToMove))
      report().gameEnd(game.EngineSide == Light ? GameEnd::BlackMates : GameEnd::WhiteMates);
    else
      report().gameEnd(GameEnd::Stalemate);
    game.EngineActive = false;
  } else {
    playMove(m, s);
  }
  printStatistics(s);
}
