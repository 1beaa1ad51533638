// The modern search: a principal-variation search with a position table,
// move ordering by the table move, killers, counter moves and history,
// reductions and pruning, and a capture search pruned by static exchange.
// Chosen by the setting Style = Modern; the classic search stays the default.
// It fills the searcher's result fields as Think does (pv[0], lastScore,
// iterationDepth, stats.Nodes), polls through the same hooks and prints
// through PrintThinking.
#pragma once

#include <cstdint>
#include <memory>

#include "search/search.h"
#include "search/tt.h"

// Scores inside the modern search: a mate lies far beyond any evaluation.
// They enter the game's scale (mated at ply p = (p - 101) x 1024) where they
// leave the search.
constexpr int ModernMate = 500000;
constexpr int ModernMateBound = ModernMate - 2 * MaxPly;  // beyond it a score is a mate
constexpr int ModernInfinite = ModernMate + 1;

// The game's score of a modern root score, and back.
int modernToGameScore(int score);
int gameToModernScore(int score);

class Worker;

// Owns the position table shared by the workers and the workers themselves.
class ModernSearch {
 public:
  static constexpr int DefaultHashMegabytes = 64;

  ModernSearch();
  ~ModernSearch();

  // Searches the engine's board as Think does, on the given budget.
  void think(SearchResult& result, int allocatedTime, int maxDepth);

  // The table's size in MB and its contents. Asked during a search (from a
  // command handled by the poll), both wait for its end.
  void setHashMegabytes(int megabytes);
  void clearTable();
  int hashMegabytes() const { return hashMegabytes_; }
  void setThreads(int threads);
  int threads() const { return threads_; }
  bool searching() const { return searching_; }
  // Entries of the running search per thousand, -1 when no table is there.
  int hashfull() const;

 private:
  void applyPendingTableChanges();

  std::unique_ptr<PositionTable> table_;  // allocated at the first search
  std::unique_ptr<Worker> main_;
  int hashMegabytes_ = DefaultHashMegabytes;
  int threads_ = 1;
  bool searching_ = false;
  bool resizePending_ = false;
  bool clearPending_ = false;
};

// The one modern search of the engine.
ModernSearch& modernSearch();

// The search of the engine's own move, analysis and pondering: classic or
// modern by the setting Style.
void ThinkInStyle(SearchResult& result, int allocatedTime);

// The modern bench: every bench position to its depth plus the adjustment
// plus ModernBenchExtraDepth, one thread, a cleared table of the default size.
constexpr int ModernBenchExtraDepth = 1;
struct BenchTotals;
BenchTotals runModernBench(int depthAdjustment, void (*onPosition)(const std::string& line));
