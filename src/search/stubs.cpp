// Placeholder definitions until the search lands.
#include "search/search.h"
Searcher searcher;
SearchStats stats;
ScoredMove moveStack[MoveStackSize];
int moveStart[MaxPly];
int moveEnd[MaxPly];
int AlphaBeta(int, int, int, int, bool) { return 0; }
int Quiesce(int, int, int, int) { return 0; }
void SortMoves(int, int) {}
void Think(SearchResult& result, int) { result.move.from = 255; result.score = 0; }
void ResetSearcher() {}
PollResult HandleMessageWhileThinking(EngineMessage*) { return PollResult::Abort; }
int AllocateTime() { return 0; }
Move HintMove() { Move m; m.from = 255; return m; }
void PrintSearchStatus() {}
void PrintThinking(bool) {}
void completeEngineMove(const SearchResult&) {}
