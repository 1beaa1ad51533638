// The engine thread's loop: drain the queue, then analyse, play, ponder or wait.
#include "base/output.h"
#include "board/board.h"
#include "book/book.h"
#include "engine/engine.h"
#include "engine/message.h"
#include "engine/reporter.h"
#include "engine/strength.h"
#include "engine/game.h"
#include "engine/uci.h"
#include "search/modern.h"
#include "search/search.h"

namespace {

constexpr const char* VersionText = "1.21";

// Carries out the queued messages; true when the last one asked the thread to
// end. A UCI "go" ends the pass: the commands behind it are its search's to
// take, as if they had come while it ran.
bool drainQueue() {
  bool stop = false;
  while (EngineMessage* message = commandQueue.takeMessage()) {
    const HandleOutcome outcome = handleMessage(message);
    stop = outcome.stop;
    if (!outcome.replyText.empty()) DebugLog("Command", outcome.replyText, "\n");
    if (uciSearchPending()) break;
  }
  return stop;
}

// The score of a finished search of the engine's own move judges draw offers.
void keepSearchedScore(const SearchResult& result) {
  if (searchThread.searchAborted || result.move.isNone()) return;
  game.SearchedScoreKnown = true;
  game.SearchedScore = result.score;
}

void analyse() {
  game.EngineSide = game.board.sideToMove;
  searchThread.evaluateRoot(game.board);  // prepared as the engine's own move is: the game stage
  runSearch(searchRequest(SearchKind::Analysis, ThinkForeverBudget));
  game.AnalysisDone = true;
}

void playOwnMove() {
  if (gameRecordFull(game.board)) {  // the move could not be recorded: wait for a take-back or a new game
    DebugLog("Engine", "Game record full, no move", "\n");
    game.EngineActive = false;
    return;
  }
  searchThread.evaluateRoot(game.board);
  SearchResult result{};
  if (game.bookMove(result.move)) {
    result.score = 0;
  } else {
    result = runSearch(searchRequest(SearchKind::OwnMove, moveBudget(sinceLastCommand())));
    keepSearchedScore(result);
  }
  if (searchThread.searchAborted)
    game.EngineActive = false;
  else
    completeEngineMove(result);
}

// Ponders on the expected reply; false when there is none to make in this position.
bool ponder() {
  if (searchThread.searcher.pvLength[0] < 2) return false;
  // The expected reply must be poppable (an entry before it: none right after
  // edit mode), and the record must have room for it and the answer.
  if (game.board.gameRecordCount < 1 || game.board.gameRecordCount + 2 > GameRecordSize) return false;
  const Move expected = searchThread.searcher.pv[0][1].move;
  Move reply;
  // The line may belong to another position (take-backs, side changes, edits).
  if (!findMove(game.board, expected.from, expected.to, expected.promote, reply)) return false;
  if (!(reply == expected)) return false;
  if (!game.ponderReplyMade(reply)) return false;
  searchThread.searcher.ponderMove = reply;
  DebugLog("Thinker", "START PONDERING", "\n");

  const SearchResult result = runSearch(searchRequest(SearchKind::Ponder, ThinkForeverBudget));
  const bool hit = searchThread.PonderHit;
  if (hit) keepSearchedScore(result);
  searchThread.Pondering = false;
  searchThread.PonderHit = false;
  if (hit && !searchThread.searchAborted) {
    completeEngineMove(result);
  } else if (hit) {
    // The opponent's move was consumed by the hit and stands; the search that
    // followed was ended by a command, as when thinking on the own move.
    game.EngineActive = false;
  } else {
    game.ponderReplyTakenBack();
    DebugLog("Thinker", "ABORT PONDERING", "\n");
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
  if (game.EditMode || game.PositionRefused) return false;
  if (game.AnalysisMode && !game.AnalysisDone) {
    analyse();
    return true;
  }
  if (game.EngineSide == game.board.sideToMove && game.EngineActive) {
    playOwnMove();
    return true;
  }
  if (game.EngineActive && game.PonderEnabled && !game.PonderBlocked && !book.inBook) return ponder();
  return false;
}

void thinkingThroughReporter(const ThinkingLine& line) { report().thinking(line); }

}  // namespace

// With the strength limit on, a game search runs in the modern style (several
// lines are cheap there) with the level's caps, and the level chooses the move;
// the line shown stays the best one, but nothing follows a move it does not lead
// with (no ponder move, no hint).
SearchResult runSearch(const SearchRequest& request) {
  if (!strengthLimited(request)) return ThinkInStyle(searchThread, modernSearch, request);
  const StrengthLevel level = strengthLevel(settings.Elo);
  const SearchResult best =
      ThinkInStyle(searchThread, modernSearch, limitedRequest(request, level), SearchStyle::Modern);
  const SearchResult played = limitedChoice(best, level, game.strengthChoice);
  if (!(played.move == best.move)) {
    DebugLog("Engine", format("Strength %d plays %s", settings.Elo, moveToProtocolText(played.move).c_str()), "\n");
    searchThread.searcher.pv[0][0] = PvEntry{played.move, played.score};
    searchThread.searcher.pvLength[0] = 1;
  }
  return played;
}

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
