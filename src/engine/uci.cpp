// The UCI commands on the engine thread: position through the game record,
// "go" through the time allocation and the search limits, the options.
#include "engine/uci.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

#include "base/ini.h"
#include "base/output.h"
#include "base/platform.h"
#include "board/board.h"
#include "book/book.h"
#include "engine/reporter.h"
#include "engine/state.h"
#include "search/modern.h"
#include "search/search.h"

bool UciOwnBook = true;
bool UciPonder = false;

namespace {

constexpr int MsPerCentisecond = 10;
constexpr int IncrementShare = 95;  // per 1000: the level's 5 % reserve on the increment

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

HandleOutcome reply(std::string text) { return HandleOutcome{std::move(text), false}; }


// The second move of the latest line when it answers best, else none.
Move ponderAfter(Move best) {
  if (searchThread.searcher.pvLength[0] < 2 || !(searchThread.searcher.pv[0][0].move == best)) return Move::none();
  const Move reply = searchThread.searcher.pv[0][1].move;
  UndoRecord undo;
  if (!makeMove(board, best, undo)) return Move::none();
  const bool legal = isLegalMove(board, reply);
  takeBack(board, best, undo);
  return legal ? reply : Move::none();
}

void sayBestMove(SearchResult result, Move ponder, bool fromBook) {
  Move best = result.move;
  if (!isLegalMove(board, best)) {
    ponder = Move::none();
    if (!firstLegalMove(board, best)) best = Move::none();
  }
  DebugLog("Engine", report().bestMove(best, ponder, fromBook), "");
}

// A move still owed to the interface goes out before anything else changes.
void releaseHeld() {
  if (!uci.holding) return;
  uci.holding = false;
  sayBestMove(uci.held, uci.heldPonder, false);
}

void setClocks(const UciGoMessage& go) {
  const bool white = board.sideToMove == Light;
  const int64_t own = white ? go.whiteTime : go.blackTime;
  const int64_t other = white ? go.blackTime : go.whiteTime;
  const int64_t increment = white ? go.whiteIncrement : go.blackIncrement;
  EngineClock = static_cast<int>(std::max<int64_t>(own, 0) / MsPerCentisecond);
  OpponentClock = static_cast<int>(std::max<int64_t>(other, 0) / MsPerCentisecond);
  LevelMoves = 0;
  LevelIncrement = static_cast<int>(std::max<int64_t>(increment, 0) * IncrementShare / 1000);
  MovesToGo = std::max(go.movesToGo, 0);
}

// The budget of a search on the engine's own time, in centiseconds.
int ownBudget(const UciGoMessage& go, int side) {
  if (go.moveTime >= 0) {
    searchThread.searchLimit.exactTime = true;
    return static_cast<int>(go.moveTime / MsPerCentisecond);
  }
  const int64_t own = side == Light ? go.whiteTime : go.blackTime;
  if (own >= 0) return AllocateTime(timeControl());
  return ThinkForeverBudget;
}

bool tryBook(Move& move) {
  if (!UciOwnBook || !book.inBook) return false;
  int from = 0, to = 0;
  return probeBook(board.gameMoveText, from, to) && findMove(board, from, to, AnyPromotion, move) &&
         isLegalMove(board, move);
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool parseCheck(const std::string& text, bool& value) {
  const std::string v = lower(text);
  if (v != "true" && v != "false") return false;
  value = v == "true";
  return true;
}

void applyOption(const UciOptionMessage& o) {
  const std::string name = lower(o.name);
  if (name == "ponder" || name == "ownbook") {
    bool value;
    if (!parseCheck(o.value, value)) {
      report().refused(Refusal::OptionValue, o.name + " " + o.value);
      return;
    }
    (name == "ponder" ? UciPonder : UciOwnBook) = value;
    return;
  }
  if (name == "book") {
    if (o.value.empty()) {
      report().refused(Refusal::OptionValue, o.name);
      return;
    }
    settings.bookPath = o.value.front() == '/' ? o.value : settings.exeDir + o.value;
    loadBook(settings.bookPath);
    if (setUpPosition) book.inBook = false;
    return;
  }
  if (name == "style") {
    const std::string v = lower(o.value);
    if (v != "classic" && v != "modern") {
      report().refused(Refusal::OptionValue, o.name + " " + o.value);
      return;
    }
    settings.style = v == "modern" ? SearchStyle::Modern : SearchStyle::Classic;
    if (settings.style == SearchStyle::Modern) modernSearch.prepare(settings.Hash, settings.Threads);
    return;
  }
  if (name == "clear hash") {
    modernSearch.clearTable();
    return;
  }
  if (name == "hash" || name == "threads") {
    const bool hash = name == "hash";
    int value;
    if (!readInteger(o.value, value) || value < 1 || value > (hash ? PositionTable::MaxMegabytes : maxThreads())) {
      report().refused(Refusal::OptionValue, o.name + " " + o.value);
      return;
    }
    (hash ? settings.Hash : settings.Threads) = value;
    if (settings.style == SearchStyle::Modern) modernSearch.prepare(settings.Hash, settings.Threads);
    return;
  }
  for (const UciSpinOption& spin : uciSpinOptions()) {
    if (lower(spin.name) != name) continue;
    int value;
    if (!readInteger(o.value, value) || value < spin.min || value > spin.max) {
      report().refused(Refusal::OptionValue, o.name + " " + o.value);
      return;
    }
    settings.*spin.field = value;
    return;
  }
  report().refused(Refusal::Option, o.name);
}

}  // namespace

// The Engine and Search keys a user may change per run, with the ranges the
// settings file is clamped to.
const std::vector<UciSpinOption>& uciSpinOptions() {
  static const std::vector<UciSpinOption> options = [] {
    struct Key {
      const char* name;
      int Settings::*field;
    };
    static constexpr Key Keys[] = {
        {"NormalizeS", &Settings::NormalizeS},
        {"MaterialFactorS", &Settings::MaterialFactorS},
        {"RandomFactorS", &Settings::RandomFactorS},
        {"PosPawnFactorS", &Settings::PosPawnFactorS},
        {"PosBishopFactorS", &Settings::PosBishopFactorS},
        {"PosKnightFactorS", &Settings::PosKnightFactorS},
        {"PosRookFactorS", &Settings::PosRookFactorS},
        {"PosKingFactorS", &Settings::PosKingFactorS},
        {"TwoBishopFactorS", &Settings::TwoBishopFactorS},
        {"RatioFactorS", &Settings::RatioFactorS},
        {"RookPairFactorS", &Settings::RookPairFactorS},
        {"CastlesFactorS", &Settings::CastlesFactorS},
        {"BishopTrapFactorS", &Settings::BishopTrapFactorS},
        {"KnightOutpostFactorS", &Settings::KnightOutpostFactorS},
        {"BishopOutpostFactorS", &Settings::BishopOutpostFactorS},
        {"DevFactorS", &Settings::DevFactorS},
        {"KnightMobFactorS", &Settings::KnightMobFactorS},
        {"BishopMobFactorS", &Settings::BishopMobFactorS},
        {"RookMobFactorS", &Settings::RookMobFactorS},
        {"QueenMobFactorS", &Settings::QueenMobFactorS},
        {"KingAttackFactorS", &Settings::KingAttackFactorS},
        {"HotSpotFactorS", &Settings::HotSpotFactorS},
        {"SoloQueenFactorS", &Settings::SoloQueenFactorS},
        {"NullDepthStart", &Settings::NullDepthStart},
        {"NullDepthEnd", &Settings::NullDepthEnd},
        {"FastEvalDepth", &Settings::FastEvalDepth},
        {"MediumEvalDepth", &Settings::MediumEvalDepth},
        {"QSkipMargin", &Settings::QSkipMargin},
        {"AspirationWindow", &Settings::AspirationWindow},
    };
    std::vector<UciSpinOption> list;
    for (const Key& k : Keys) {
      const SettingRange range = settingRange(k.field);
      list.push_back({k.name, k.field, range.low, range.high});
    }
    return list;
  }();
  return options;
}

int maxThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

bool uciSearchPending() { return uci.pending; }

void uciThink() {
  uci.pending = false;
  const UciGoMessage go = uci.go;
  searchThread.evaluateRoot(board);
  searchThread.PostMode = true;
  EngineSide = board.sideToMove;

  SearchResult result{};
  if (!go.ponder && !go.infinite && tryBook(result.move)) {
    sayBestMove(result, Move::none(), true);
    return;
  }
  setClocks(go);
  searchThread.searchLimit = SearchLimit{};
  searchThread.searchLimit.depth = std::max(go.depth, 0);
  searchThread.searchLimit.nodes = std::max<int64_t>(go.nodes, 0);
  const int budget = go.ponder || go.infinite ? ThinkForeverBudget : ownBudget(go, board.sideToMove);
  uci.pondering = go.ponder;
  uci.stopRequested = false;
  uci.searching = true;
  ThinkInStyle(searchThread, modernSearch, board, result, budget);
  uci.searching = false;
  searchThread.searchLimit = SearchLimit{};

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
  EngineActive = false;
  PonderEnabled = false;
  AnalysisMode = false;
  searchThread.PostMode = true;
  report().protocolModeEntered();
  return reply("UCI mode");
}

HandleOutcome uciNewGame(const EngineMessage&) {
  releaseHeld();
  newGameReset();
  setUpPosition = false;
  EngineActive = false;
  return reply("Init engine and board");
}

HandleOutcome uciIsReady(const EngineMessage&) {
  report().ready();
  return reply("");
}

HandleOutcome uciPosition(const EngineMessage& m) {
  const auto& p = static_cast<const UciPositionMessage&>(m);
  releaseHeld();
  EngineActive = false;
  static Board saved;
  saved = board;
  const int savedMoveNumber = MoveNumber;
  const bool savedInBook = book.inBook;
  auto refuse = [&](Refusal what, const std::string& detail) {
    board = saved;
    MoveNumber = savedMoveNumber;
    book.inBook = savedInBook;
    report().refused(what, detail);
    return reply("Position refused");
  };

  int fullMove = 1;
  if (p.startPosition) {
    resetBoard(board);
    if (p.moves.empty()) loadBook(settings.bookPath);  // a new game: a fresh book line
  } else {
    if (!loadFen(board, p.fenText, &fullMove)) return refuse(Refusal::Position, p.fenText);
    book.inBook = false;  // a book line never fits a set-up position
  }
  const bool setUp = !p.startPosition;
  MoveNumber = std::max(fullMove, 1);
  for (const std::string& text : p.moves) {
    int from, to, promote;
    Move move;
    UndoRecord undo;
    if (gameRecordFull(board) || !parseMoveText(lower(text), from, to, promote) ||
        !findMove(board, from, to, promote, move) || !makeMove(board, move, undo))
      return refuse(Refusal::Move, text);
    if (board.sideToMove == Light) ++MoveNumber;
    recordGameMove(board, move);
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
    searchThread.searcher.allocatedTime = budget >= ThinkForeverBudget ? budget : budget + spent;
    DebugLog("Engine", format("Ponder hit after %d, a total of %d", spent, searchThread.searcher.allocatedTime), "\n");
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
