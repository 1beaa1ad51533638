// The UCI commands on the engine thread: position through the game record,
// "go" through the time allocation and the search limits, the options.
#include "engine/uci.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/ini.h"
#include "base/output.h"
#include "base/platform.h"
#include "board/board.h"
#include "book/book.h"
#include "engine/message.h"
#include "engine/reporter.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/options.h"
#include "search/modern.h"
#include "search/search.h"

namespace {

constexpr int MsPerCentisecond = 10;
constexpr int64_t DefaultClock = 5 * 60 * 1000;  // ms: the console's default level, five minutes a side

struct UciSearchState {
  bool pending = false;    // a "go" waits for the loop
  UciGoMessage go;         // the latest "go"
  bool searching = false;  // its search runs
  bool pondering = false;  // ...on the opponent's time, no "ponderhit" yet
  bool stopRequested = false;
  bool holding = false;  // a ponder or infinite search ended by itself: its move waits
  SearchResult held{};
  Move heldPonder{};
  std::vector<UciOptionMessage> deferred;  // options sent during a search
};

UciSearchState uci;
bool setUpPosition = false;  // the position came from a FEN: no book line fits it

// Handshakes written, counted for the reader that waits for them.
std::mutex handshakeLock;
std::condition_variable handshakeWritten;
int handshakes = 0;

HandleOutcome reply(std::string text) { return HandleOutcome{std::move(text), false}; }

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The second move of the latest line when it answers best, else none.
Move ponderAfter(Move best) {
  if (searchThread.searcher.pvLength[0] < 2 || !(searchThread.searcher.pv[0][0].move == best)) return Move::none();
  const Move reply = searchThread.searcher.pv[0][1].move;
  UndoRecord undo;
  if (!makeMove(game.board, best, undo)) return Move::none();
  const bool legal = isLegalMove(game.board, reply);
  takeBack(game.board, best, undo);
  return legal ? reply : Move::none();
}

void sayBestMove(SearchResult result, Move ponder, bool fromBook) {
  Move best = result.move;
  if (!isLegalMove(game.board, best)) {
    ponder = Move::none();
    if (!firstLegalMove(game.board, best)) best = Move::none();
  }
  DebugLog("Engine", report().bestMove(best, ponder, fromBook), "");
}

// A move still owed to the interface goes out before anything else changes.
void releaseHeld() {
  if (!uci.holding) return;
  uci.holding = false;
  sayBestMove(uci.held, uci.heldPonder, false);
}

// The "go" line's clocks for side as the time allocation reads them: no level,
// the increment less the level's reserve, rounded to the allocation's unit
// (a 10 ms increment still counts).
TimeControl clocksOf(const UciGoMessage& go, int side) {
  const bool white = side == Light;
  const int64_t own = white ? go.whiteTime : go.blackTime;
  const int64_t other = white ? go.blackTime : go.whiteTime;
  const int64_t increment = white ? go.whiteIncrement : go.blackIncrement;
  TimeControl clock{};
  clock.engineClock = static_cast<int>(std::max<int64_t>(own, 0) / MsPerCentisecond);
  clock.opponentClock = static_cast<int>(std::max<int64_t>(other, 0) / MsPerCentisecond);
  clock.levelIncrement = levelUnits(increment);
  clock.moveNumber = game.MoveNumber;
  clock.movesToGo = std::max(go.movesToGo, 0);
  return clock;
}

int64_t ownTime(const UciGoMessage& go, int side) { return side == Light ? go.whiteTime : go.blackTime; }

// A "go" that gives nothing to end its search (no own clock, move time, depth
// or node count, not infinite) is played as on the console's default level:
// five minutes on both clocks. A ponder search takes these clocks after its hit.
void giveDefaultClocks(UciGoMessage& go, int side) {
  if (go.infinite || go.moveTime >= 0 || go.depth > 0 || go.nodes > 0 || go.mate > 0 || ownTime(go, side) >= 0)
    return;
  go.whiteTime = go.blackTime = DefaultClock;
}

// "go mate N" and nothing else to end the search: 2N plies reach a mate in N.
int mateDepth(const UciGoMessage& go, int side) {
  const bool alone = go.mate > 0 && !go.infinite && go.moveTime < 0 && go.depth <= 0 && go.nodes <= 0 &&
                     ownTime(go, side) < 0;
  return alone ? 2 * go.mate : 0;
}

// The legal moves of "searchmoves"; the others are refused.
void readSearchMoves(const UciGoMessage& go, RootMoves& moves) {
  for (const std::string& text : go.searchMoves) {
    int from, to, promote;
    Move move;
    if (parseMoveText(lower(text), from, to, promote) && findMove(game.board, from, to, promote, move) &&
        isLegalMove(game.board, move)) {
      if (!moves.contains(move) && moves.count < RootMoves::Capacity) moves.moves[moves.count++] = move;
    } else {
      report().refused(Refusal::SearchMove, text);
    }
  }
}

// The budget of a search on the engine's own time, in centiseconds.
// A move time is spent whole (the request's exact time).
int ownBudget(const UciGoMessage& go, int side) {
  if (go.moveTime >= 0) return static_cast<int>(go.moveTime / MsPerCentisecond);
  if (ownTime(go, side) >= 0) return keepBackOverhead(AllocateTime(clocksOf(go, side)));
  return ThinkForeverBudget;  // a depth or node count ends it
}

// The commands that came behind the "go" before its search began, taken as
// the search would take them: "stop" ends it at once, "ponderhit" turns a
// ponder search into a timed one, "isready" is answered and options wait for
// the search's end. Any other command would abort the search, so it too ends
// it at once and stays queued for the loop. True when the search is to end at once.
bool takeCommandsBehindGo(UciGoMessage& go) {
  std::unique_lock<std::mutex> held = commandQueue.lock();
  while (EngineMessage* m = commandQueue.peekMessage(held)) {
    switch (m->type) {
      case UciStop:
        commandQueue.removeHead(held);
        return true;
      case UciPonderHit:
        if (go.ponder) {
          go.ponder = false;
          DebugLog("Engine", "Ponder hit before the search", "\n");
        }
        break;
      case UciIsReady:
        report().ready();
        break;
      case UciSetOption:
        uci.deferred.push_back(static_cast<const UciOptionMessage&>(*m));
        break;
      default:
        return true;
    }
    commandQueue.removeHead(held);
  }
  return false;
}

bool tryBook(Move& move) { return game.bookMove(move); }

// setoption and xboard's option command: the option of that name, its value
// checked by its kind; a refusal names the option (and the value).
void applyOption(const UciOptionMessage& o) {
  const std::vector<EngineOption> options = engineOptions(settings);
  const EngineOption* option = findOption(options, o.name);
  if (!option) {
    report().refused(Refusal::Option, o.name);
    return;
  }
  auto refuse = [&] { report().refused(Refusal::OptionValue, trimmed(o.name + " " + o.value)); };
  switch (option->kind) {
    case OptionKind::Check: {
      bool value;
      if (!readCheckValue(o.value, value)) return refuse();
      if (option->field) {
        settings.*option->field = value ? 1 : 0;
        settingsChanged();
      } else {
        (option->name == "Ponder" ? settings.Ponder : settings.OwnBook) = value;
      }
      return;
    }
    case OptionKind::String:  // the book
      if (o.value.empty()) return refuse();
      settings.bookPath = o.value.front() == '/' ? o.value : settings.exeDir + o.value;
      loadBook(settings.bookPath);
      if (setUpPosition) book.inBook = false;
      return;
    case OptionKind::Combo: {  // the search style
      const std::string v = lower(o.value);
      if (v != "classic" && v != "modern") return refuse();
      settings.style = v == "modern" ? SearchStyle::Modern : SearchStyle::Classic;
      if (settings.style == SearchStyle::Modern) modernSearch.prepare(settings.Hash, settings.Threads);
      return;
    }
    case OptionKind::Button:  // the table
      modernSearch.clearTable();
      return;
    case OptionKind::Spin: {
      int value;
      if (!readInteger(o.value, value) || value < option->min || value > option->max) return refuse();
      settings.*option->field = value;
      settingsChanged();
      const bool table = option->field == &Settings::Hash || option->field == &Settings::Threads;
      if (table && settings.style == SearchStyle::Modern) modernSearch.prepare(settings.Hash, settings.Threads);
      return;
    }
  }
}

}  // namespace

void postUciHandshake(Reporter* reporter) {
  std::unique_lock<std::mutex> hold(handshakeLock);
  const int answered = handshakes + 1;
  hold.unlock();
  postMessage(new UciModeMessage(reporter));
  hold.lock();
  handshakeWritten.wait(hold, [answered] { return handshakes >= answered; });
}

int maxThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

bool uciSearchPending() { return uci.pending; }

void uciThink() {
  uci.pending = false;
  UciGoMessage& go = uci.go;  // a "ponderhit" during the search reads its clocks
  const bool atOnce = takeCommandsBehindGo(go);
  giveDefaultClocks(go, game.board.sideToMove);
  searchThread.evaluateRoot(game.board);
  searchThread.PostMode = true;
  game.EngineSide = game.board.sideToMove;

  SearchResult result{};
  // A book move answers a plain "go" only: it may be none of the search moves, nor a mate.
  const bool plain = go.searchMoves.empty() && go.mate <= 0;
  if (!go.ponder && !go.infinite && plain && tryBook(result.move)) {
    sayBestMove(result, Move::none(), true);
    return;
  }
  // UCI's ponder search is of the position the interface gave, the expected
  // reply included: the engine's own move, on an open budget until "ponderhit".
  SearchRequest request;
  request.root = &game.board;
  request.kind = go.infinite ? SearchKind::Analysis : SearchKind::OwnMove;
  request.budget = go.ponder || go.infinite || atOnce ? ThinkForeverBudget : ownBudget(go, game.board.sideToMove);
  // Ended at once: one iteration, enough for a searched move.
  request.depth = atOnce ? 1 : std::max({go.depth, mateDepth(go, game.board.sideToMove), 0});
  request.nodes = std::max<int64_t>(go.nodes, 0);
  request.mate = go.mate;
  readSearchMoves(go, request.searchMoves);
  request.exactTime = go.moveTime >= 0;
  request.multiPv = std::clamp(settings.MultiPV, 1, MaxMultiPv);
  uci.pondering = go.ponder && !atOnce;
  uci.stopRequested = atOnce;
  uci.searching = true;
  result = runSearch(request);
  uci.searching = false;

  const Move ponder = ponderAfter(result.move);
  const bool owed = !searchThread.searchAborted && !uci.stopRequested && (go.infinite || uci.pondering);
  uci.pondering = false;
  if (owed) {
    uci.holding = true;
    uci.held = result;
    uci.heldPonder = ponder;
  } else {
    sayBestMove(result, ponder, false);
  }
  applyDeferredOptions();
}

HandleOutcome uciMode(const EngineMessage& m) {
  setReporter(static_cast<const UciModeMessage&>(m).reporter);
  stopKeepingConsoleClocks();  // the interface's clocks count from now on
  game.EngineActive = false;
  game.PonderEnabled = false;
  game.AnalysisMode = false;
  searchThread.PostMode = true;
  report().protocolModeEntered();
  {
    std::lock_guard<std::mutex> hold(handshakeLock);
    ++handshakes;
  }
  handshakeWritten.notify_all();
  return reply("UCI mode");
}

HandleOutcome uciNewGame(const EngineMessage&) {
  releaseHeld();
  newGameReset();
  setUpPosition = false;
  game.EngineActive = false;
  return reply("Init engine and board");
}

HandleOutcome uciIsReady(const EngineMessage&) {
  report().ready();
  return reply("");
}

HandleOutcome uciPosition(const EngineMessage& m) {
  const auto& p = static_cast<const UciPositionMessage&>(m);
  releaseHeld();
  game.EngineActive = false;
  static Board saved;
  saved = game.board;
  const int savedMoveNumber = game.MoveNumber;
  const bool savedInBook = book.inBook;
  auto refuse = [&](Refusal what, const std::string& detail) {
    game.board = saved;
    game.MoveNumber = savedMoveNumber;
    book.inBook = savedInBook;
    report().refused(what, detail);
    return reply("Position refused");
  };

  if (p.startPosition) {
    resetBoard(game.board);
    game.MoveNumber = 1;
    if (p.moves.empty()) loadBook(settings.bookPath);  // a new game: a fresh book line
  } else if (!game.loadPosition(p.fenText)) {
    return refuse(Refusal::Position, p.fenText);
  }
  const bool setUp = !p.startPosition;
  for (const UciPositionMove& played : p.moves) {
    Move move;
    UndoRecord undo;
    if (gameRecordFull(game.board) || !played.parsed ||
        !findMove(game.board, played.from, played.to, played.promote, move) || !makeMove(game.board, move, undo))
      return refuse(Refusal::Move, played.text);
    game.moveMade(move, false);
  }
  setUpPosition = setUp;
  return reply("Position set up");
}

HandleOutcome uciGo(const EngineMessage& m) {
  releaseHeld();
  uci.go = static_cast<const UciGoMessage&>(m);
  uci.pending = true;
  return reply("Go");
}

HandleOutcome uciStop(const EngineMessage&) {
  uci.stopRequested = true;
  releaseHeld();
  return reply("Stop");
}

HandleOutcome uciPonderHit(const EngineMessage&) {
  if (uci.searching && uci.pondering) {
    uci.pondering = false;
    const int spent = searchThread.thinkElapsed();
    const int budget = ownBudget(uci.go, searchThread.rootSideToMove);
    // An open budget stays open (a depth or node count ends the search).
    const int total = budget >= ThinkForeverBudget ? ThinkForeverBudget : searchThread.extendBudget(budget);
    DebugLog("Engine", format("Ponder hit after %d, a total of %d", spent, total), "\n");
    return reply("Ponder hit");
  }
  releaseHeld();
  return reply("Ponder hit");
}

void applyDeferredOptions() {
  for (const UciOptionMessage& o : uci.deferred) applyOption(o);
  uci.deferred.clear();
}

// During a search (UCI's, or xboard's option while the modern search's
// helper threads read the settings) an option waits for its end.
HandleOutcome uciSetOption(const EngineMessage& m) {
  const auto& o = static_cast<const UciOptionMessage&>(m);
  if (uci.searching || modernSearch.searching())
    uci.deferred.push_back(o);
  else
    applyOption(o);
  return reply("Option " + o.name);
}
