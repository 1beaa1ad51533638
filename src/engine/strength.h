// The strength limit (UCI_LimitStrength, UCI_Elo): a weaker player searches
// shallower and fewer nodes and, among the best root lines, may choose one a
// little worse than the best, the weaker the wider the spread. The engine
// builds the limited request and chooses the move; the search only searches.
#pragma once

#include <cstdint>
#include <random>

#include "search/search.h"

// What a level of the scale searches and how far its choice strays.
struct StrengthLevel {
  int depth = 0;        // iterations at most; 0: no cap
  int64_t nodes = 0;    // nodes at most; 0: no cap
  int spread = 0;       // score units a chosen line may lose against the best
  int lines = 1;        // root lines searched to choose among
};

// The level of an Elo figure (clamped to MinLimitedElo..MaxLimitedElo): the
// top of the scale searches without caps and plays the best line.
StrengthLevel strengthLevel(int elo);

// The line to play, an index into result.lines (0, the best, when there are
// none): a weighted random choice among the lines whose score is within the
// level's spread of the best, the nearer the likelier. A mate the best line
// finds is always played, and a line that runs into a mate the best does not
// is never chosen.
int chooseLine(const SearchResult& result, const StrengthLevel& level, std::mt19937& random);

// The search the strength limit asks for, when it is on: request with the
// level's caps and lines (never deeper, longer or with fewer lines than it asks).
bool strengthLimited(const SearchRequest& request);
SearchRequest limitedRequest(const SearchRequest& request, const StrengthLevel& level);

// The limited move of a finished search: the chosen line's move and score.
SearchResult limitedChoice(const SearchResult& result, const StrengthLevel& level, std::mt19937& random);
