// The modern search: a principal-variation search with a position table,
// move ordering by the table move, killers, counter moves and history,
// reductions and pruning, and a capture search pruned by static exchange, on
// one or more threads sharing the table (lazy SMP). Chosen by the setting
// Style = Modern; the classic search stays the default. It fills the search
// thread's result fields as Think does (pv[0], lastScore, iterationDepth,
// stats.Nodes), polls through the same hooks and prints through PrintThinking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/settings.h"
#include "search/benchsearch.h"
#include "search/search.h"
#include "search/tt.h"

// Scores inside the modern search: a mate lies far beyond any evaluation.
// They enter the game's scale (mated at ply p = (p - 101) x 1024) where they
// leave the search.
constexpr int ModernMate = 500000;
constexpr int ModernMateBound = ModernMate - 2 * MaxPly;  // beyond it a score is a mate
constexpr int ModernInfinite = ModernMate + 1;

// The game's score of a modern root score.
int modernToGameScore(int score);

class Worker;
class HelperThread;
struct SharedSearch;
struct GameKeys;

// Owns the position table shared by the workers and the helper threads,
// which wait between searches.
class ModernSearch {
 public:
  static constexpr int DefaultHashMegabytes = 64;

  ModernSearch();
  ~ModernSearch();

  // Searches root as thread.Think does, on the given budget (centiseconds)
  // and to at most maxDepth, thread's own board and evaluator serving the
  // main worker.
  void think(SearchThread& thread, const Board& root, SearchResult& result, int allocatedTime, int maxDepth);

  // The table's size in MB (allocated at the next search) and its contents;
  // asked during a search, both wait for its end.
  void setHashMegabytes(int megabytes);
  void clearTable();
  int hashMegabytes() const { return hashMegabytes_; }
  // Threads of the next search (helpers are started or ended then).
  void setThreads(int threads);
  // Both, with the table allocated and the helpers started now (not during
  // the first timed search).
  void prepare(int megabytes, int threads);
  int threads() const { return threads_; }
  bool searching() const { return searching_; }

 private:
  void applyPendingTableChanges();
  void fitHelpers(int count);

  std::unique_ptr<PositionTable> table_;
  std::unique_ptr<SharedSearch> shared_;
  std::unique_ptr<Worker> main_;
  std::unique_ptr<Board> scratch_;       // loads recorded positions for their keys
  std::unique_ptr<GameKeys> gameKeys_;  // of the searched game, for every worker
  SearchThread* mainThread_ = nullptr;  // the thread main_ serves
  std::vector<std::unique_ptr<HelperThread>> helpers_;
  int hashMegabytes_ = DefaultHashMegabytes;
  int threads_ = 1;
  bool searching_ = false;
  bool resizePending_ = false;
  bool clearPending_ = false;
  // The workers keep their move ordering from the search before: the same
  // game, the table neither cleared nor resized since.
  bool keepOrdering_ = false;
};

// The search of the engine's own move, analysis and pondering: thread.Think,
// or modern on thread by the setting Style (with its Hash and Threads).
SearchResult ThinkInStyle(SearchThread& thread, ModernSearch& modern, const SearchRequest& request);
// The same in the given style, whatever the setting says.
SearchResult ThinkInStyle(SearchThread& thread, ModernSearch& modern, const SearchRequest& request, SearchStyle style);

// One modern bench search: the position set up as a new game on the
// thread's board, prepared as the engine's own move, searched to the depth
// on a cleared table with no limit. Returns the nodes, or -1 when the
// position does not load.
int64_t modernBenchSearch(SearchThread& thread, ModernSearch& search, const std::string& fen, int depth,
                          SearchResult& result);

// The modern bench: every bench position to its depth plus the adjustment
// plus ModernBenchExtraDepth, one thread, a cleared table of the default size.
constexpr int ModernBenchExtraDepth = 7;
BenchTotals runModernBench(SearchThread& thread, int depthAdjustment, void (*onPosition)(const std::string& line));
