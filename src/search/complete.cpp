// Playing the engine's chosen move: the move line, game ends, resignation and
// the statistics of the decision.
#include "board/board.h"
#include "engine/state.h"
#include "base/output.h"
#include "base/platform.h"
#include "search/internal.h"

// Turns a finished search result into its effect on the game. A result without a move ends the
// game as mate or stalemate; otherwise the move is made on the board, announced, checked for a
// repetition draw, resignation and mate, and then recorded. Every such ending, and a refused move,
// clears EngineActive. The statistics come last on either path. ResignCounter outlives the call,
// so resignation depends on a run of bad scores over successive moves.
int ResignCounter = 0;

namespace {

constexpr int ResignThreshold = -16000;
constexpr int ResignAfter = 4;
// Equals -matedScore(1): (1 - 101) * 1024 = -102400 for the opponent, negated for the engine.
constexpr int MateInOneScore = 102400;
constexpr double ScoreUnit = 1024.0;

// Indexed by ResignCounter - 1, so it needs ResignAfter - 1 entries.
const char* const BelowThresholdLines[] = {
    "Kelvo score below resign threshold once\n",
    "Kelvo score below resign threshold twice\n",
    "Kelvo score below resign threshold three times\n",
};

void announce(const std::string& text) {
  ConsolePrint(text);
  DebugLog("Engine", text, "");
}

void countTowardsResignation(int score) {
  if (score < ResignThreshold) {
    // Once resigned, the count stays at ResignAfter and further bad scores print nothing until a
    // better score resets it.
    if (ResignCounter >= ResignAfter) return;
    ++ResignCounter;
    if (ResignCounter < ResignAfter) {
      RawPrint(BelowThresholdLines[ResignCounter - 1]);
      return;
    }
    RawPrint("score below resign threshold four times\n");
    RawPrint("Kelvo decides it's time to call it a day!\n");
    RawPrint("Kelvo resigns\n");
    RawPrint("resign\n");
    EngineActive = false;
    return;
  }
  if (ResignCounter > 0) {
    RawPrint("\nKelvo score above resign threshold\n");
    RawPrint("\resign counter reset\n");  // starts with a carriage return
  }
  ResignCounter = 0;
}

void printStatistics(int score) {
  const long long t = elapsedMs() - SearchStartClock;
  const long long evals = evalCounters.Evals;
  const long long nodes = stats.Nodes;
  std::string line;
  // A decision under one millisecond gives t = 0, which must not reach the division; 20000 nodes
  // in 500 ms give 40000 nodes/sec.
  if (t != 0)
    line = format("Score: %3.2f Evals/Nodes: %lld/%lld in %lld (%5.2f seconds) %6.2f Nodes/sec\n",
                  score / ScoreUnit, evals, nodes, t, t / 1000.0, nodes / (t / 1000.0));
  else
    line = format("Score: %3.2f Evals/Nodes: %lld/%lld in %d (%5.2f seconds) \n", score / ScoreUnit,
                  evals, nodes, 0, 0.0);
  announce(line);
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
  if (!makeMove(m, undo)) {
    DebugLog("Engine", "Error - search ended with illegal move!", "\n");
    ConsolePrint("Error : search ended with illegal move!\n");
    EngineActive = false;
    return;
  }
  announce(format("%d. ... ", MoveNumber) + moveToProtocolText(m) + "\n");
  // The side to move is now the opponent, so Light here means Black has just completed the full
  // move. The announcement above needs the number before this step.
  if (board.sideToMove == Light) ++MoveNumber;
  // A zero score alone may be mere equality, so the position must also have occurred before.
  if (score == 0 && inRepeatList()) {
    announce("1/2-1/2 {Draw by repetition}\n");
    EngineActive = false;
  }
  countTowardsResignation(score);
  if (score == MateInOneScore) {
    announce(EngineSide == Light ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
    EngineActive = false;
  }
  recordGameMove(m);
  PonderBlocked = false;
  DebugLog("Engine", "Engine move applied", "\n");
}

}  // namespace

void completeEngineMove(const SearchResult& result) {
  const Move m = result.move;
  const int s = result.score;
  // Without a legal move, a nonzero score means the engine itself is mated, so the win goes to the
  // other side.
  if (m.from == NoSquare) {
    if (s != 0)
      ConsolePrint(EngineSide == Light ? "0-1 {Black mates}\n" : "1-0 {White mates}\n");
    else
      ConsolePrint("1/2-1/2 {Stalemate}\n");
    EngineActive = false;
  } else {
    playMove(m, s);
  }
  printStatistics(s);
}
