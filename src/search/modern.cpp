// The modern search's driver: iterative deepening on the main worker, helper
// threads searching the same root into the shared table, the options, the
// choice of search and the modern bench.
#include "search/modern.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/output.h"
#include "base/platform.h"
#include "base/settings.h"
#include "search/modernworker.h"

namespace {

constexpr int PawnValue = 1024;
// A score that is no mate leaves the search within this bound, so that the
// game's mate scale never mistakes it for one.
constexpr int MaxGameEvaluation = 50 * PawnValue;
constexpr int FirstGameMatePly = 101;
constexpr int UnlimitedBudget = 1 << 30;  // centiseconds; never reached

bool isMateScore(int score) { return score > ModernMateBound || score < -ModernMateBound; }

}  // namespace

int modernToGameScore(int score) {
  if (score > ModernMateBound) return (FirstGameMatePly - (ModernMate - score)) * PawnValue;
  if (score < -ModernMateBound) return ((ModernMate + score) - FirstGameMatePly) * PawnValue;
  return std::clamp(score, -MaxGameEvaluation, MaxGameEvaluation);
}

namespace {

// Whether helper id (1 on) leaves out the iteration of this depth: the helpers
// spread over the depths, the first two searching every other one (the even,
// the odd), the next four two in four, the next six three in six, and so on,
// each from a different phase. The main worker searches every depth.
bool skipsDepth(int id, int depth) {
  static constexpr int Run[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
  static constexpr int Phase[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
  constexpr int Patterns = sizeof Run / sizeof Run[0];
  const int k = (id - 1) % Patterns;
  return (depth + Phase[k]) / Run[k] % 2 != 0;
}

}  // namespace

// A helper: its own board, evaluator and worker, and a thread that waits for
// a search, deepens on its copy of the root until told to stop, and waits again.
// Its board holds the root position without the game record (the game's keys
// come with the search) and its evaluator a small table: a helper adds about
// a megabyte to the memory in use, most of it its continuation histories.
class HelperThread {
 public:
  static constexpr int EvalCacheBits = 12;

  explicit HelperThread(int id)
      : id_(id), evaluator_(EvalCacheBits), worker_(board_, evaluator_, nullptr), thread_([this] { run(); }) {}

  ~HelperThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Starts a search of root to maxDepth; the evaluator is prepared as the
  // main one was before it (the root evaluations set the game stage).
  void start(const Board& root, PositionTable& table, SharedSearch& shared, const GameKeys& game, int maxDepth,
             bool keepOrdering) {
    std::lock_guard<std::mutex> lock(mutex_);
    static_cast<Position&>(board_) = root;
    board_.roundTripsExact = root.roundTripsExact;
    board_.gameRecordCount = board_.repeatListCount = 0;
    evaluator_.evaluate(board_, Complete);
    evaluator_.evaluate(board_, Medium);
    evaluator_.evaluate(board_, Fast);
    evaluator_.computeGameStage(board_);
    worker_.prepare(table, shared, game, keepOrdering);
    shared_ = &shared;
    maxDepth_ = maxDepth;
    running_ = true;
    wake_.notify_all();
  }

  // Waits until the search started last has ended (after the stop flag is set).
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !running_; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || running_; });
      if (quit_) return;
      lock.unlock();
      int score = 0;
      for (int depth = 1; depth <= maxDepth_; ++depth) {
        if (skipsDepth(id_, depth)) continue;
        score = worker_.searchIteration(depth, score);
        if (worker_.stopped()) break;
        if (!shared_->helpersDecide) continue;
        shared_->offerCompleted(depth, score, worker_.rootLine(), worker_.rootLineLength(), true);
        // The last depth asked for is done: every thread may stop (the
        // result is still the soonest mate any thread completed).
        if (depth == maxDepth_) shared_->stop.store(true, std::memory_order_relaxed);
      }
      lock.lock();
      running_ = false;
      done_.notify_all();
    }
  }

  int id_;
  Board board_;
  Evaluator evaluator_;
  Worker worker_;
  SharedSearch* shared_ = nullptr;
  int maxDepth_ = 1;
  bool running_ = false;
  bool quit_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::thread thread_;  // last: starts once the rest is built
};

ModernSearch::ModernSearch() : shared_(std::make_unique<SharedSearch>()) {}
ModernSearch::~ModernSearch() = default;

void ModernSearch::setHashMegabytes(int megabytes) {
  megabytes = std::clamp(megabytes, PositionTable::MinMegabytes, PositionTable::MaxMegabytes);
  if (megabytes == hashMegabytes_) return;
  hashMegabytes_ = megabytes;
  resizePending_ = true;
  applyPendingTableChanges();
}

void ModernSearch::clearTable() {
  clearPending_ = true;
  applyPendingTableChanges();
}

void ModernSearch::setThreads(int threads) { threads_ = std::max(threads, 1); }

void ModernSearch::prepare(int megabytes, int threads) {
  setHashMegabytes(megabytes);
  setThreads(threads);
  if (!table_) table_ = std::make_unique<PositionTable>(hashMegabytes_);
  fitHelpers(threads_ - 1);
}

void ModernSearch::applyPendingTableChanges() {
  if (searching_) return;
  if (resizePending_ && table_) table_->resize(hashMegabytes_);
  if (clearPending_ && table_) table_->clear(threads_);
  if (resizePending_ || clearPending_) keepOrdering_ = false;
  resizePending_ = clearPending_ = false;
}

void ModernSearch::fitHelpers(int count) {
  while (static_cast<int>(helpers_.size()) > count) helpers_.pop_back();
  while (static_cast<int>(helpers_.size()) < count)
    helpers_.push_back(std::make_unique<HelperThread>(static_cast<int>(helpers_.size()) + 1));
}

namespace {

void publishRootLine(SearchThread& t, const Move* line, int length, int gameScore) {
  length = std::min(length, MaxPly);
  for (int k = 0; k < length; ++k) t.searcher.pv[0][k] = PvEntry{line[k], gameScore};
  t.searcher.pvLength[0] = length;
}

// The share of its budget (in sixteenths) a search may have spent and still
// start an iteration: half; less once the best move has stood for several
// iterations, more when it has just changed or the score fell (the budget
// itself still ends the search).
constexpr int BudgetShares = 16;
constexpr int HalfBudget = 8;
constexpr int StableBudget = 5;
constexpr int UnsettledBudget = 12;
constexpr int StableIterations = 3;
constexpr int ScoreFallMargin = 30 * PawnValue / 100;

// Tracks the best root move and score from iteration to iteration.
class IterationPace {
 public:
  // The share after an iteration whose line starts with best and scored score.
  int after(Move best, int score) {
    const bool first = !seen_;
    stable_ = !first && best == best_ ? stable_ + 1 : 0;
    const bool fell = !first && score < score_ - ScoreFallMargin;
    best_ = best;
    score_ = score;
    seen_ = true;
    if (first) return HalfBudget;
    if (stable_ == 0 || fell) return UnsettledBudget;
    return stable_ >= StableIterations ? StableBudget : HalfBudget;
  }

 private:
  Move best_{};
  int score_ = 0;
  int stable_ = 0;
  bool seen_ = false;
};

// No further iteration after one of depth that ended with score (the game's
// scale: gameScore): a new one would rarely end in the share of the budget
// left, or a mate is found (the mate limit's, or any on one thread: with
// helpers, whose pruned iterations fill the table with longer mates, the
// first mate found is often not the shortest, which deeper iterations find).
bool enoughIterations(const SearchThread& t, int score, int gameScore, int depth, bool helpers,
                      int startShare = HalfBudget) {
  const int64_t spent = static_cast<int64_t>(BudgetShares) * t.thinkElapsed();
  if (!t.searchLimit.exactTime && spent > static_cast<int64_t>(startShare) * t.searcher.allocatedTime) return true;
  if (!helpers && isMateScore(score) && ModernMate - std::abs(score) < depth) return true;
  return mateFound(gameScore, t.searchLimit.mate);
}

// Several lines: the root searched once per line, the moves of the lines
// found before left out, each window around that move's last score. Prints
// the lines; false when the search ends here (stopped or aborted), the
// lines then settled.
bool searchLines(SearchThread& t, Worker& w, int depth, int& score, int hashfull) {
  Searcher& s = t.searcher;
  LineSet& found = t.iterationLines;
  found.count = 0;
  t.excludedMoves.count = 0;
  w.excludeAtRoot(&t.excludedMoves);
  for (int k = 0; k < t.linesWanted; ++k) {
    const PvLine* before = t.completeLines.firstWithout(t.excludedMoves);
    const int previous = before ? before->searchScore : k > 0 ? found.lines[k - 1].searchScore : score;
    w.clearSelDepth();
    int value = w.searchIteration(depth, previous);
    if (k == 0) s.rootMoveCount = w.rootMoveCount();
    // An interrupted first line stands when a root move was searched to its end.
    if (w.stopped() && (k > 0 || w.rootLineLength() == 0)) break;
    if (w.stopped()) value = w.rootScore();
    const int gameScore = modernToGameScore(value);
    publishRootLine(t, w.rootLine(), w.rootLineLength(), gameScore);
    found.add(s.pv[0], s.pvLength[0], gameScore, value, depth, w.selDepth());
    t.excludedMoves.moves[t.excludedMoves.count++] = w.rootLine()[0];
    if (w.stopped()) break;
  }
  w.excludeAtRoot(nullptr);
  t.excludedMoves.count = 0;
  const bool complete = !w.stopped();
  if (complete) {
    found.sortByScore();
    t.completeLines = found;
    w.pollCommands();  // seen before the lines are printed, as with one line
  }
  if (t.searchAborted) return false;
  if (!complete) s.iterationDepth = depth - 1;
  const bool added = t.settleLines();
  if (found.count == 0) return false;
  score = found.lines[0].searchScore;
  s.lastScore = found.lines[0].score;
  for (int k = 0; k < s.pvLength[0]; ++k) s.prevPv[k] = s.pv[0][k];
  s.prevPvLength = s.pvLength[0];
  s.rootMovesLeft = 0;
  s.hashfull = hashfull;
  if (t.PostMode && (complete || added)) t.printLines(found);
  return !w.stopped();
}

}  // namespace

void ModernSearch::think(SearchThread& t, const Board& root, SearchResult& result, int allocatedTime, int maxDepth) {
  if (&root != &t.board) copyBoard(t.board, root);
  maxDepth = std::clamp(maxDepth, 1, MaxPly - 2);
  if (!table_) table_ = std::make_unique<PositionTable>(hashMegabytes_);
  applyPendingTableChanges();
  if (!main_ || mainThread_ != &t) {
    main_ = std::make_unique<Worker>(t.board, t.evaluator, &t);
    mainThread_ = &t;
  }
  searching_ = true;
  table_->newSearch();

  Searcher& s = t.searcher;
  t.clearPvTables();
  t.linesWanted = t.linesFor(t.multiPv);
  s.maxPlyReached = 0;
  s.stopSearch = false;
  s.startClock = elapsedMs();
  s.allocatedTime = allocatedTime;
  s.prevPvLength = -1;
  s.prevIterationTime = 0;
  s.lastScore = 0;
  t.rootSideToMove = t.board.sideToMove;
  s.rootPosition = t.board;
  t.evaluator.computeGameStage(t.board);

  DebugLog("Think", format("Modern search: table %d MB, %d threads", table_->megabytes(), threads_), "\n");
  DebugLog("Think", format("GameStage: %d", t.evaluator.gameStage), "\n");
  SharedSearch& shared = *shared_;
  shared.stop.store(false);
  shared.clearCompleted();
  shared.helperNodes.store(0);
  shared.mainNodes.store(0);
  shared.nodeLimit = t.searchLimit.nodes;
  // Several threads reach a node limit together: they count in smaller steps.
  shared.countMask = shared.nodeLimit > 0 && threads_ > 1 ? SharedSearch::FineCountMask : SharedSearch::CountMask;
  shared.exactTime = t.searchLimit.exactTime;
  shared.helpersDecide = t.linesWanted == 0;
  shared.searchMoves = t.searchMoves;
  if (!scratch_) scratch_ = std::make_unique<Board>();
  if (!gameKeys_) gameKeys_ = std::make_unique<GameKeys>();
  collectGameKeys(t.board, *scratch_, *gameKeys_);
  Worker& w = *main_;
  w.prepare(*table_, shared, *gameKeys_, keepOrdering_);
  fitHelpers(threads_ - 1);
  for (auto& helper : helpers_) helper->start(t.board, *table_, shared, *gameKeys_, maxDepth, keepOrdering_);
  keepOrdering_ = true;

  // The line of an iteration, with the score, becomes the search's result and is printed.
  auto report = [&](int depth, const Move* line, int length, int gameScore) {
    s.iterationDepth = depth;
    publishRootLine(t, line, length, gameScore);
    s.lastScore = gameScore;
    for (int k = 0; k < s.pvLength[0]; ++k) s.prevPv[k] = s.pv[0][k];
    s.prevPvLength = s.pvLength[0];
    s.rootMovesLeft = 0;
    s.hashfull = table_->hashfull();
    if (t.PostMode) t.PrintThinking(true);
  };
  int score = 0;
  int reported = 0;  // the score of the main worker's last line
  IterationPace pace;
  for (int depth = 1; depth <= maxDepth; ++depth) {
    s.iterationDepth = depth;
    if (t.linesWanted > 0) {
      if (!searchLines(t, w, depth, score, table_->hashfull())) break;
      if (enoughIterations(t, score, s.lastScore, depth, !helpers_.empty())) break;
      continue;
    }
    score = w.searchIteration(depth, score);
    s.rootMoveCount = w.rootMoveCount();
    // An iteration ended early still counts when a root move was searched to
    // its end, unless a helper ended it by completing it (no clock, node
    // limit or command did).
    if (w.stopped() && (w.rootLineLength() == 0 || !s.stopSearch)) {
      s.iterationDepth = depth - 1;
      break;
    }
    // A command that came during the iteration is seen before its line is
    // printed: a line of a position the interface has left is never shown.
    if (!w.stopped()) w.pollCommands();
    if (t.searchAborted) break;
    reported = w.stopped() ? w.rootScore() : score;
    const int gameScore = modernToGameScore(reported);
    report(depth, w.rootLine(), w.rootLineLength(), gameScore);
    if (w.stopped()) break;
    shared.offerCompleted(depth, score, w.rootLine(), w.rootLineLength(), false);
    const int share = pace.after(w.rootLineLength() > 0 ? w.rootLine()[0] : Move{}, score);
    if (enoughIterations(t, score, gameScore, depth, !helpers_.empty(), share)) break;
  }
  shared.stop.store(true);
  for (auto& helper : helpers_) helper->wait();
  // The search ends by the main worker (its depth, clock, node limit, a mate
  // or a command) or by a helper's last depth; an iteration that beats the
  // main worker's last line, a helper's or its own earlier one that mated
  // sooner, is the result.
  t.stats.Nodes = w.nodes() + shared.helperNodes.load();
  CompletedIteration better;
  if (!t.searchAborted && shared.takeBetter(s.iterationDepth, reported, better))
    report(std::max(better.depth, s.iterationDepth), better.line, better.length, modernToGameScore(better.score));
  if (s.pvLength[0] == 0) {
    Move legal = t.searchMoves.moves[0];
    if (t.searchMoves.count > 0 || firstLegalMove(t.board, legal)) {
      s.pv[0][0] = PvEntry{legal, 0};
      s.pvLength[0] = 1;
    }
  }
  result.move = s.pv[0][0].move;
  result.score = s.pv[0][0].score;
  t.resultLines(result);
  s.hashfull = -1;
  searching_ = false;
  applyPendingTableChanges();
}

SearchResult ThinkInStyle(SearchThread& thread, ModernSearch& search, const SearchRequest& request) {
  return ThinkInStyle(thread, search, request, settings.style);
}

SearchResult ThinkInStyle(SearchThread& thread, ModernSearch& search, const SearchRequest& request, SearchStyle style) {
  if (style != SearchStyle::Modern) return thread.Think(request);
  search.prepare(settings.Hash, settings.Threads);
  thread.searchLimit = SearchLimit{std::max(request.depth, 0), request.exactTime, request.nodes, request.mate};
  thread.searchMoves = request.searchMoves;
  thread.Pondering = request.kind == SearchKind::Ponder;
  thread.PonderHit = false;
  thread.multiPv = request.multiPv;
  const int depth = request.depth > 0 ? request.depth : MaxPly - 2;
  SearchResult result{};
  search.think(thread, *request.root, result, request.budget, depth);
  return result;
}

int64_t modernBenchSearch(SearchThread& thread, ModernSearch& search, const std::string& fen, int depth,
                          SearchResult& result) {
  if (!loadFen(thread.board, fen)) return -1;
  thread.PostMode = false;
  thread.searchHooks = SearchHooks{};
  thread.searchLimit = SearchLimit{};
  thread.searchMoves = RootMoves{};
  thread.multiPv = 1;
  thread.prepareDecision();
  thread.evaluateRoot(thread.board);
  search.clearTable();
  search.think(thread, thread.board, result, UnlimitedBudget, depth);
  return thread.stats.Nodes;
}

BenchTotals runModernBench(SearchThread& thread, int depthAdjustment, void (*onPosition)(const std::string& line)) {
  BenchTotals totals;
  ModernSearch search;
  const std::vector<BenchPosition>& positions = benchPositions();
  for (size_t i = 0; i < positions.size(); ++i) {
    const BenchPosition& bp = positions[i];
    const int depth = std::max(bp.depth + ModernBenchExtraDepth + depthAdjustment, 1);
    SearchResult result{};
    const int64_t start = elapsedMs();
    const int64_t nodes = modernBenchSearch(thread, search, bp.fen, depth, result);
    const int64_t ms = elapsedMs() - start;
    if (nodes < 0) {
      totals.loaded = false;
      if (onPosition) onPosition(format("%2zu %-18s does not load: %s\n", i + 1, bp.name.c_str(), bp.fen.c_str()));
      break;
    }
    totals.nodes += nodes;
    totals.milliseconds += ms;
    if (onPosition)
      onPosition(format("%2zu %-18s depth %2d  nodes %10lld  time %6lld ms  score %7d  %s\n", i + 1, bp.name.c_str(),
                        depth, static_cast<long long>(nodes), static_cast<long long>(ms), result.score,
                        moveToProtocolText(result.move).c_str()));
  }
  return totals;
}
