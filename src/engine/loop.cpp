// The engine thread's loop: drain the queue, then analyse, play, ponder or wait.
#include "base/output.h"
#include "board/board.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/reporter.h"
#include "engine/state.h"
#include "engine/uci.h"
#include "search/modern.h"
#include "search/search.h"

namespace {

constexpr const char* VersionText = "1.21";

// Carries out every queued message; true when the last one asked the thread to end.
bool drainQueue() {
  bool stop = false;
  while (EngineMessage* message = commandQueue.takeMessage()) {
    const HandleOutcome outcome = handleMessage(message);
    stop = outcome.stop;
    if (!outcome.replyText.empty()) DebugLog("Command", outcome.replyText, "\n");
  }
  return stop;
}

// The score of a finished search of the engine's own move judges draw offers.
void keepSearchedScore(const SearchResult& result) {
  if (searchThread.searchAborted || result.move.isNone()) return;
  SearchedScoreKnown = true;
  SearchedScore = result.score;
}

void analyse() {
  EngineSide = board.sideToMove;
  searchThread.evaluateRoot(board);  // prepared as the engine's own move is: the game stage
  SearchResult unused{};
  ThinkInStyle(searchThread, modernSearch, board, unused, ThinkForeverBudget);
  AnalysisDone = true;
}

void playOwnMove() {
  if (gameRecordFull(board)) {  // the move could not be recorded: wait for a take-back or a new game
    DebugLog("Engine", "Game record full, no move", "\n");
    EngineActive = false;
    return;
  }
  searchThread.evaluateRoot(board);
  SearchResult result{};
  int from = 0, to = 0;
  bool fromBook = false;
  if (probeBook(board.gameMoveText, from, to)) fromBook = findMove(board, from, to, AnyPromotion, result.move);
  if (fromBook) {
    result.score = 0;
  } else {
    ThinkInStyle(searchThread, modernSearch, board, result, moveBudget());
    keepSearchedScore(result);
  }
  if (searchThread.searchAborted)
    EngineActive = false;
  else
    completeEngineMove(result);
}

// Ponders on the expected reply; false when there is none to make in this position.
bool ponder() {
  if (searchThread.searcher.pvLength[0] < 2) return false;
  // The expected reply must be poppable (an entry before it: none right after
  // edit mode), and the record must have room for it and the answer.
  if (board.gameRecordCount < 1 || board.gameRecordCount + 2 > GameRecordSize) return false;
  const Move expected = searchThread.searcher.pv[0][1].move;
  Move reply;
  // The line may belong to another position (take-backs, side changes, edits).
  if (!findMove(board, expected.from, expected.to, expected.promote, reply)) return false;
  if (!(reply == expected)) return false;
  if (!makeMove(board, reply, searchThread.searcher.ponderUndo)) return false;
  searchThread.searcher.ponderMove = reply;
  recordGameMove(board, reply);
  DebugLog("Thinker", "START PONDERING", "\n");

  searchThread.Pondering = true;
  searchThread.PonderHit = false;
  SearchResult result{};
  ThinkInStyle(searchThread, modernSearch, board, result, ThinkForeverBudget);
  const bool hit = searchThread.PonderHit;
  if (hit) keepSearchedScore(result);
  searchThread.Pondering = false;
  searchThread.PonderHit = false;
  if (hit && !searchThread.searchAborted) {
    completeEngineMove(result);
  } else if (hit) {
    // The opponent's move was consumed by the hit and stands; the search that
    // followed was ended by a command, as when thinking on the own move.
    EngineActive = false;
  } else {
    popGameMove(board);
    DebugLog("Thinker", "ABORT PONDERING", "\n");
    PonderBlocked = true;
  }
  return true;
}

// One decision; false when nothing was done, so the thread may wait for a command.
bool decide() {
  if (uciSearchPending()) {
    uciThink();
    return true;
  }
  // Nothing is searched on a half-edited or impossible board.
  if (EditMode || PositionRefused) return false;
  if (AnalysisMode && !AnalysisDone) {
    analyse();
    return true;
  }
  if (EngineSide == board.sideToMove && EngineActive) {
    playOwnMove();
    return true;
  }
  if (EngineActive && PonderEnabled && !PonderBlocked && !book.inBook) return ponder();
  return false;
}

void thinkingThroughReporter(const ThinkingLine& line) { report().thinking(line); }

}  // namespace

void installSearchHooks() {
  searchThread.searchHooks.pollCommands = pollCommands;
  searchThread.searchHooks.thinking = thinkingThroughReporter;
}

void engineLoop() {
  installSearchHooks();
  report().banner(VersionText);
  DebugLog("Eng-out", format("Kelvo Chess engine started - Version %s", VersionText), "\n");
  newGameReset();
  for (;;) {
    // Quit ends the thread before any new search, which nothing could stop.
    if (drainQueue()) return;
    searchThread.prepareDecision();
    if (!decide()) commandQueue.waitForMessage();
    applyDeferredOptions();
  }
}
