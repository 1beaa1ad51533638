// The modern search's nodes: the principal-variation search with its
// pruning and reductions, the capture search, move ordering and draws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/attackers.h"
#include "board/see.h"
#include "board/zobrist.h"
#include "eval/endings.h"
#include "search/internal.h"
#include "search/modernworker.h"

namespace {

constexpr int DrawScore = 0;
constexpr int PawnValue = 1024;
// A score that is no mate leaves the search within this bound, so that the
// game's mate scale never mistakes it for one.
constexpr int MaxGameEvaluation = 50 * PawnValue;
constexpr int FirstGameMatePly = 101;

constexpr int matedIn(int ply) { return -ModernMate + ply; }
constexpr int mateIn(int ply) { return ModernMate - ply; }
constexpr bool isMateScore(int score) { return score > ModernMateBound || score < -ModernMateBound; }

// Mates in the table count from the node, so that an entry reached at another
// ply reads right.
constexpr int toTable(int score, int ply) {
  return score > ModernMateBound ? score + ply : score < -ModernMateBound ? score - ply : score;
}
constexpr int fromTable(int score, int ply) {
  return score > ModernMateBound ? score - ply : score < -ModernMateBound ? score + ply : score;
}

// Ordering scores: the table move, then captures by victim and attacker,
// then the quiet moves.
constexpr int TableMoveOrder = 1 << 30;
constexpr int CaptureOrder = 1 << 28;
constexpr int LosingCaptureOrder = -(1 << 28);  // after the quiet moves
constexpr int KillerOrder[2] = {(1 << 27) + 2, (1 << 27) + 1};
constexpr int CounterOrder = 1 << 27;
// History entries stay within +-HistoryLimit: a bonus moves an entry towards
// the limit by its share of the distance left.
constexpr int HistoryLimit = 16384;
constexpr int MaxHistoryBonus = HistoryLimit / 4;
constexpr int QuietsKept = 64;  // quiet moves of a node whose history a cutoff lowers

bool isQuiet(Move m) { return !(m.bits & (Capture | EnPassant | Promotion)); }

// Values of the ordering, by kind (pawn .. king, empty).
constexpr int VictimValue[Empty + 1] = {1, 3, 3, 5, 9, 0, 0};

// Null move: the reduction grows with the depth and the margin over beta.
constexpr int NullMinDepth = 3;
constexpr int NullBaseReduction = 3;
constexpr int NullDepthDivisor = 4;
constexpr int NullEvalCap = 3;

// Near the horizon: a static evaluation far above beta stands (reverse
// futility), and quiet moves that cannot lift a static evaluation far below
// alpha are skipped (futility); the margins per ply in evaluation units.
// Late quiet moves are skipped by their number near the horizon, fewer when
// the evaluation falls.
constexpr int ReverseFutilityDepth = 8;
constexpr int ReverseFutilityMargin = 85 * PawnValue / 100;
constexpr int FutilityDepth = 8;
constexpr int FutilityBase = 90 * PawnValue / 100;
constexpr int FutilityPerPly = 95 * PawnValue / 100;
constexpr int RazorDepth = 3;
constexpr int razorMargin(int depth) { return PawnValue * (1 + 2 * depth); }
constexpr int LateMoveDepth = 6;
constexpr int lateMoveCount(int depth, bool improving) {
  return improving ? 3 + depth * depth : (3 + depth * depth) / 2;
}

// Static exchange: near the horizon moves that lose more than the margin per
// ply are skipped; the capture search skips losing captures and captures
// that cannot lift the evaluation to alpha with the margin.
constexpr int SeePruningDepth = 7;
constexpr int CaptureSeeMarginPerPly = ExchangeValue[Pawn];
constexpr int QuietSeeMarginPerPly = 6 * ExchangeValue[Pawn] / 10;
constexpr int DeltaMargin = 2 * PawnValue;

// Late move reductions: by the logarithms of the depth and the move's number.
constexpr int LmrMinDepth = 3;
constexpr int LmrTableSize = 64;
constexpr int LmrHistoryDivisor = 8192;  // history per ply less reduced

// A reduced move that beats alpha is searched again a ply deeper when it
// beats the best so far by far, a ply shallower when only just.
constexpr int DeeperMargin = 50 * PawnValue / 100;
constexpr int DeeperMarginPerPly = 2 * PawnValue / 100;
constexpr int ShallowerMargin = 8 * PawnValue / 100;

struct ReductionTable {
  int plies[LmrTableSize][LmrTableSize] = {};
  ReductionTable() {
    for (int d = 1; d < LmrTableSize; ++d)
      for (int n = 1; n < LmrTableSize; ++n) plies[d][n] = static_cast<int>(1.0 + std::log(d) * std::log(n) / 2.0);
  }
};
const ReductionTable Reductions;

// Singular extension: a table move that holds beta by a margin where every
// other move, searched to half the depth, falls below it, is searched a ply
// deeper; when another move holds beta too, the node cuts off, and when
// another holds the margin only, the table move is searched a ply less.
constexpr int SingularMinDepth = 7;
constexpr int SingularTableDepthLag = 3;  // the entry at most this much shallower
constexpr int SingularMarginPerPly = 2 * PawnValue / 100;
// Far below the bound, the table move is searched two plies deeper, a few
// times on a path at most.
constexpr int DoubleExtensionMargin = 25 * PawnValue / 100;
constexpr int MaxDoubleExtensions = 6;

// Aspiration windows: from this depth on, half a window around the last score.
constexpr int AspirationDepth = 5;
constexpr int AspirationWindow = 16 * PawnValue / 100;

// Nodes between looks at the clock.
constexpr int64_t ClockMask = 1023;

// The key of a recorded game position, built on a scratch board.
uint64_t recordedKey(Board& scratch, const PositionRecord& record) {
  loadRecordedPosition(scratch, record);
  return positionKey(scratch);
}

}  // namespace

Worker::Worker(Board& board, Evaluator& evaluator, SearchThread* owner)
    : board_(board), evaluator_(evaluator), owner_(owner) {}

void collectGameKeys(const Board& root, Board& scratch, GameKeys& game) {
  // The record's last entry is the root itself when the game record is kept.
  int last = root.gameRecordCount - 1;
  if (last >= 0 && samePosition(root, root.GameRecord[last])) --last;
  int first = last + 1;
  while (first > 0 && last - first + 1 < GameRecordSize) {
    const PositionRecord& entry = root.GameRecord[first - 1];
    --first;
    // Each entry holds the move that led to it: an irreversible one ends the run.
    if (entry.moveBits & IrreversibleBits) break;
  }
  game.count = 0;
  for (int i = first; i <= last && game.count < GameRecordSize; ++i)
    game.keys[game.count++] = recordedKey(scratch, root.GameRecord[i]);
}

void Worker::prepare(PositionTable& table, SharedSearch& shared, const GameKeys& game, bool keepOrdering) {
  table_ = &table;
  shared_ = &shared;
  nodes_ = 0;
  rootScore_ = 0;
  selDepth_ = 0;
  stopped_ = false;
  rootMoveCount_ = 0;
  std::copy(game.keys, game.keys + game.count, keys_);
  keyBase_ = game.count;
  keys_[keyBase_] = positionKey(board_);
  std::memset(killers_, 0, sizeof killers_);
  if (keepOrdering) {
    for (auto& side : history_)
      for (auto& from : side)
        for (int& entry : from) entry /= 2;
    for (auto* kept : {&answerHistory_, &followHistory_})
      for (auto& row : *kept)
        for (int16_t& entry : row) entry = static_cast<int16_t>(entry / 2);
  } else {
    std::memset(counters_, 0, sizeof counters_);
    std::memset(history_, 0, sizeof history_);
    std::memset(answerHistory_, 0, sizeof answerHistory_);
    std::memset(followHistory_, 0, sizeof followHistory_);
  }
  repetitionFloor_[0] = board_.fiftyCounter == 0 ? keyBase_ : 0;
}

void Worker::pushKey(int ply, uint64_t key, bool irreversible) {
  const int here = keyBase_ + ply;
  keys_[here] = key;
  repetitionFloor_[ply] = irreversible ? here : repetitionFloor_[ply - 1];
}

// A repetition since the last irreversible move (game or path), the fifty-move
// count passed (unless the side to move is mated), or material that cannot mate.
bool Worker::isDraw(int ply) const {
  if (board_.fiftyCounter >= FiftyMoveLimit) {
    if (!inCheck(board_, board_.sideToMove)) return true;
    Move legal;
    return firstLegalMove(board_, legal);
  }
  const int here = keyBase_ + ply;
  const uint64_t key = keys_[here];
  for (int k = here - 4; k >= repetitionFloor_[ply]; k -= 2)
    if (keys_[k] == key) return true;
  return deadByMaterial(board_);
}

int Worker::evaluateNode() {
  return scaleForMaterial(board_, evaluator_.evaluateInSearch(board_, Complete));
}

bool Worker::enter(int ply) {
  pvLength_[ply] = ply;
  selDepth_ = std::max(selDepth_, ply);
  ++nodes_;
  checkup();
  return !stopped_;
}

// Every node: the stop flag; the main worker also every heartbeatMask + 1
// nodes the commands, and every ClockMask + 1 the clock. Every
// countMask + 1 nodes the workers publish their nodes and look at the node
// limit: a helper stops itself at it, the main worker once it has a root move.
void Worker::checkup() {
  const int64_t countMask = shared_->countMask;
  if (!owner_) {
    if ((nodes_ & countMask) == 0) {
      const int64_t helpers = shared_->helperNodes.fetch_add(countMask + 1, std::memory_order_relaxed) + countMask + 1;
      if (shared_->nodeLimit > 0 && helpers + shared_->mainNodes.load(std::memory_order_relaxed) >= shared_->nodeLimit)
        stopped_ = true;
    }
    if (shared_->stop.load(std::memory_order_relaxed)) stopped_ = true;
    return;
  }
  SearchThread& t = *owner_;
  t.stats.Nodes = nodes_ + shared_->helperNodes.load(std::memory_order_relaxed);
  if ((nodes_ & t.heartbeatMask) == 0) pollCommands();
  if ((nodes_ & countMask) == 0 && shared_->nodeLimit > 0) {
    shared_->mainNodes.store(nodes_, std::memory_order_relaxed);
    if (t.stats.Nodes >= shared_->nodeLimit && t.rootHasMove()) t.searcher.stopSearch = true;
  }
  if ((nodes_ & ClockMask) == 0 && t.thinkElapsed() >= t.searcher.allocatedTime) t.searcher.stopSearch = true;
  // A helper that completed the last depth asked for stops the main worker too.
  if (t.searcher.stopSearch || shared_->stop.load(std::memory_order_relaxed)) stopped_ = true;
}

void Worker::pollCommands() {
  SearchThread& t = *owner_;
  if (!t.searchHooks.pollCommands) return;
  const PollResult poll = t.searchHooks.pollCommands();
  if (poll != PollResult::Continue) t.searcher.stopSearch = true;
  if (poll == PollResult::Abort) t.searchAborted = true;
  if (t.searcher.stopSearch) stopped_ = true;
}

void Worker::updatePv(int ply, Move m) {
  pv_[ply][ply] = m;
  const int end = pvLength_[ply + 1];
  for (int k = ply + 1; k < end; ++k) pv_[ply][k] = pv_[ply + 1][k];
  pvLength_[ply] = std::max(end, ply + 1);
}

int Worker::continuationHistory(Move m, int ply) const {
  const int here = pieceTo(m);
  int sum = 0;
  if (ply >= 1 && playedPieceTo_[ply - 1] >= 0) sum += answerHistory_[playedPieceTo_[ply - 1]][here];
  if (ply >= 2 && playedPieceTo_[ply - 2] >= 0) sum += followHistory_[playedPieceTo_[ply - 2]][here];
  return sum;
}

void Worker::orderMoves(ScoredMove* list, int count, uint16_t tableMove, int ply) const {
  const Move previous = ply > 0 ? played_[ply - 1] : Move{};
  const Move counter = counters_[previous.from][previous.to];
  const auto& history = history_[board_.sideToMove];
  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    int order;
    if (samePackedMove(tableMove, m)) {
      order = TableMoveOrder;
    } else if (!isQuiet(m)) {
      const int victim = (m.bits & EnPassant) ? VictimValue[Pawn] : VictimValue[board_.piece[m.to]];
      const int promoted = (m.bits & Promotion) ? VictimValue[m.promote] : 0;
      const int attacker = VictimValue[board_.piece[m.from]];
      // Taking a piece worth at least the attacker never loses material.
      const bool winning = victim >= attacker || seeAtLeast(board_, m, 0);
      order = (winning ? CaptureOrder : LosingCaptureOrder) + (victim + promoted) * 16 - attacker;
    } else if (m == killers_[ply][0]) {
      order = KillerOrder[0];
    } else if (m == killers_[ply][1]) {
      order = KillerOrder[1];
    } else if (ply > 0 && m == counter) {
      order = CounterOrder;
    } else {
      order = history[m.from][m.to] + continuationHistory(m, ply);
    }
    list[i].score = order;
  }
}

namespace {

template <typename Entry>
void adjustHistory(Entry& entry, int bonus) {
  entry = static_cast<Entry>(entry + bonus - entry * std::abs(bonus) / HistoryLimit);
}

}  // namespace

// A quiet move that cut off: a killer of its ply, the answer to the move
// before, its history raised and the history of the quiet moves tried before
// it lowered.
void Worker::rewardQuiet(int ply, Move m, int depth, const Move* tried, int triedCount) {
  const int bonus = std::min(depth * depth * 16, MaxHistoryBonus);
  const int answered = ply >= 1 ? playedPieceTo_[ply - 1] : -1;
  const int followed = ply >= 2 ? playedPieceTo_[ply - 2] : -1;
  auto adjust = [&](Move q, int b) {
    adjustHistory(historyOf(q), b);
    const int here = pieceTo(q);
    if (answered >= 0) adjustHistory(answerHistory_[answered][here], b);
    if (followed >= 0) adjustHistory(followHistory_[followed][here], b);
  };
  adjust(m, bonus);
  for (int k = 0; k < triedCount; ++k)
    if (!(tried[k] == m)) adjust(tried[k], -bonus);
  if (!(killers_[ply][0] == m)) {
    killers_[ply][1] = killers_[ply][0];
    killers_[ply][0] = m;
  }
  if (ply > 0) counters_[played_[ply - 1].from][played_[ply - 1].to] = m;
}

namespace {

// The next move in order: the best of the rest, swapped into place.
Move pickNext(ScoredMove* list, int i, int count) {
  int best = i;
  for (int k = i + 1; k < count; ++k)
    if (list[k].score > list[best].score) best = k;
  std::swap(list[i], list[best]);
  return list[i].move;
}

// A node's best score and move so far, and the window they narrow.
struct NodeBest {
  NodeBest(int alphaIn, int betaIn, int bestIn) : alpha(alphaIn), beta(betaIn), best(bestIn) {}
  // True when the move's score raises alpha: the move is the node's best.
  bool raise(Move m, int score) {
    best = std::max(best, score);
    if (score <= alpha) return false;
    alpha = score;
    move = m;
    raised = true;
    return true;
  }
  TableBound bound() const { return best >= beta ? LowerBound : raised ? ExactBound : UpperBound; }
  uint16_t tableMove() const { return raised ? packMove(move) : uint16_t{0}; }

  int alpha;
  int beta;
  int best;
  Move move{};
  bool raised = false;
};

bool cutsOff(const TableHit& hit, int score, int alpha, int beta) {
  return hit.bound == ExactBound || (hit.bound == LowerBound && score >= beta) ||
         (hit.bound == UpperBound && score <= alpha);
}

// A mate found at any depth stays: a win in n is a lower bound and a loss
// in n an upper bound, whatever a deeper search that prunes differently
// would find. An entry too shallow for the node still cuts by them.
bool mateBoundCutsOff(const TableHit& hit, int score, int alpha, int beta) {
  if (score > ModernMateBound) return (hit.bound & LowerBound) && score >= beta;
  if (score < -ModernMateBound) return (hit.bound & UpperBound) && score <= alpha;
  return false;
}

}  // namespace

int Worker::searchRoot(int depth, int alpha, int beta) {
  rootDepth_ = depth;
  return search(alpha, beta, depth, 0, true);
}

// From AspirationDepth on, a window around the previous score, widened on
// the side that fails until the score falls inside.
int Worker::searchIteration(int depth, int previous) {
  if (depth < AspirationDepth || isMateScore(previous)) return searchRoot(depth, -ModernInfinite, ModernInfinite);
  int delta = AspirationWindow;
  int alpha = std::max(previous - delta, -ModernInfinite);
  int beta = std::min(previous + delta, ModernInfinite);
  for (;;) {
    const int score = searchRoot(depth, alpha, beta);
    if (stopped_) return score;
    if (score <= alpha) {
      beta = (alpha + beta) / 2;
      alpha = std::max(score - delta, -ModernInfinite);
    } else if (score >= beta) {
      beta = std::min(score + delta, ModernInfinite);
    } else {
      return score;
    }
    delta *= 2;
  }
}

int Worker::search(int alpha, int beta, int depth, int ply, bool pvNode, bool nullAllowed, uint16_t leftOut) {
  if (depth <= 0) return quiesce(alpha, beta, ply, pvNode);
  if (!enter(ply)) return DrawScore;
  const bool root = ply == 0;
  if (!root) {
    if (isDraw(ply)) return DrawScore;
    if (ply >= MaxPly - 1) return evaluateNode();
    // Mate-distance pruning: no score here beats a mate found nearer the root.
    alpha = std::max(alpha, matedIn(ply));
    beta = std::min(beta, mateIn(ply + 1));
    if (alpha >= beta) return alpha;
  }

  // 1. The position table.
  const uint64_t key = keys_[keyBase_ + ply];
  TableHit hit;
  const bool found = table_->probe(key, hit);
  const int tableScore = found ? fromTable(hit.score, ply) : 0;
  if (found && !pvNode && !leftOut &&
      (hit.depth >= depth ? cutsOff(hit, tableScore, alpha, beta) : mateBoundCutsOff(hit, tableScore, alpha, beta)))
    return tableScore;

  const bool checked = inCheck(board_, board_.sideToMove);
  const int staticEval = checked ? -ModernInfinite : evaluateNode();
  staticEvals_[ply] = staticEval;
  // Better than two plies before (four when the side was in check then, with
  // no evaluation): pruning is less keen.
  int before = ply >= 2 ? staticEvals_[ply - 2] : -ModernInfinite;
  if (before == -ModernInfinite && ply >= 4) before = staticEvals_[ply - 4];
  const bool improving = !checked && ply >= 2 && staticEval > before;
  // The table's score bounds the true one more closely than the static
  // evaluation when it lies on the side its bound allows: the pruning below
  // starts from it.
  int eval = staticEval;
  if (found && !checked && !isMateScore(tableScore) &&
      (hit.bound & (tableScore > staticEval ? LowerBound : UpperBound)))
    eval = tableScore;

  // Reverse futility: far enough above beta near the horizon, it stands.
  if (!pvNode && !checked && !leftOut && depth <= ReverseFutilityDepth && !isMateScore(beta) &&
      eval - ReverseFutilityMargin * (depth - improving) >= beta)
    return eval;

  // Razoring: far below alpha near the horizon only captures can help, and
  // the capture search tells whether they do.
  if (!pvNode && !checked && !leftOut && depth <= RazorDepth && eval + razorMargin(depth) < alpha) {
    const int score = quiesce(alpha - 1, alpha, ply, false);
    if (stopped_) return DrawScore;
    if (score < alpha) return score;
  }

  // 2. Null move: passing still holds beta, so a real move would too. Not in
  // check, nor without pieces (zugzwang in pawn endings), nor twice running.
  if (!pvNode && !checked && nullAllowed && !leftOut && depth >= NullMinDepth && eval >= beta &&
      !isMateScore(beta) && board_.listMaterial[board_.sideToMove] > 0) {
    const int r = NullBaseReduction + depth / NullDepthDivisor + std::min((eval - beta) / PawnValue, NullEvalCap);
    UndoRecord undo;
    pushKey(ply + 1, keyAfterNullMove(board_, key), true);
    played_[ply] = Move{};
    playedPieceTo_[ply] = -1;
    doubleExtensions_[ply + 1] = doubleExtensions_[ply];
    makeNullMove(board_, undo);
    const int score = -search(-beta, -beta + 1, depth - 1 - r, ply + 1, false, false);
    takeBackNullMove(board_, undo);
    if (stopped_) return DrawScore;
    if (score >= beta) return isMateScore(score) ? beta : score;
  }

  // 3. Singular extension, tested before this node's moves are generated (the
  // test searches this ply's moves again).
  int tableMoveExtension = 0;
  if (!root && !leftOut && depth >= SingularMinDepth && found && hit.move != 0 && (hit.bound & LowerBound) &&
      hit.depth >= depth - SingularTableDepthLag && !isMateScore(tableScore) && ply < 2 * rootDepth_) {
    const int singularBeta = tableScore - SingularMarginPerPly * depth;
    const int score = search(singularBeta - 1, singularBeta, (depth - 1) / 2, ply, false, false, hit.move);
    if (stopped_) return DrawScore;
    if (score < singularBeta)
      tableMoveExtension = !pvNode && score < singularBeta - DoubleExtensionMargin &&
                                   doubleExtensions_[ply] < MaxDoubleExtensions
                               ? 2
                               : 1;
    else if (singularBeta >= beta)
      return singularBeta;
    else if (tableScore >= beta)
      tableMoveExtension = -1;  // other moves hold too: the table move is searched a ply less
  }

  // 4. The moves, the table move first, then captures by victim and attacker.
  ScoredMove* list = lists_[ply];
  int count = 0;
  generateMoves(board_, list, count);
  if (root) count = shared_->searchMoves.keepListed(list, 0, count);
  // A root searched for a further line keeps its table entry for the best one.
  const bool rootExcludes = root && excluded_ && excluded_->count > 0;
  if (rootExcludes) count = excluded_->dropListed(list, 0, count);
  orderMoves(list, count, found ? hit.move : 0, ply);
  if (root) rootMoveCount_ = 0;
  killers_[ply + 1][0] = killers_[ply + 1][1] = Move{};

  NodeBest node(alpha, beta, -ModernInfinite);
  int legal = 0;
  Move quiets[QuietsKept];
  int quietCount = 0;
  bool skipQuiets = false;
  for (int i = 0; i < count; ++i) {
    const Move m = pickNext(list, i, count);
    if (samePackedMove(leftOut, m)) continue;
    const bool quiet = isQuiet(m);
    // Pruning once a move holds off a mate. Late and futile quiet moves are
    // still searched when they give check (a mate is often one).
    // Moves that lose too much by exchange are skipped near the horizon;
    // that test, the dearest, comes last.
    const bool pruning = !root && node.best > -ModernMateBound;
    if (pruning && quiet && !checked && !skipQuiets &&
        ((depth <= FutilityDepth && eval + FutilityBase + FutilityPerPly * depth <= node.alpha) ||
         (depth <= LateMoveDepth && quietCount >= lateMoveCount(depth, improving))))
      skipQuiets = true;
    const bool onlyIfCheck = quiet && skipQuiets;
    if (onlyIfCheck && givesCheckQuick(board_, m) == 0) continue;
    if (pruning && depth <= SeePruningDepth &&
        !seeAtLeast(board_, m, -(quiet ? QuietSeeMarginPerPly : CaptureSeeMarginPerPly) * depth))
      continue;
    const int quietHistory = quiet ? historyOf(m) + continuationHistory(m, ply) : 0;
    const uint64_t childKey = keyAfter(board_, m, key);
    table_->prefetch(childKey);
    UndoRecord undo;
    if (!makeMove(board_, m, undo, checked)) continue;
    const bool givesCheck = inCheck(board_, board_.sideToMove);
    if (onlyIfCheck && !givesCheck) {
      takeBack(board_, m, undo);
      continue;
    }
    ++legal;
    if (root) ++rootMoveCount_;
    pushKey(ply + 1, childKey, board_.fiftyCounter == 0);
    played_[ply] = m;
    playedPieceTo_[ply] = board_.piece[m.to] * 64 + m.to;

    // 5. Principal-variation search: the first move with the full window,
    // the others with a null window, searched again when they beat alpha.
    // Late quiet moves are searched shallower first (less so in PV nodes,
    // for killers, checks and moves with a good history), and again at full
    // depth when they beat alpha. Checks are not searched deeper: that lost
    // games, also for checks that lose no material.
    const int extension = samePackedMove(hit.move, m) ? tableMoveExtension : 0;
    const int newDepth = depth - 1 + extension;
    doubleExtensions_[ply + 1] = doubleExtensions_[ply] + (extension == 2);
    const int a = node.alpha;
    int score;
    if (legal == 1) {
      score = -search(-beta, -a, newDepth, ply + 1, pvNode);
    } else {
      int r = 0;
      if (quiet && depth >= LmrMinDepth && legal > (pvNode ? 3 : 1)) {
        r = Reductions.plies[std::min(depth, LmrTableSize - 1)][std::min(legal, LmrTableSize - 1)];
        if (pvNode) --r;
        if (m == killers_[ply][0] || m == killers_[ply][1]) --r;
        if (givesCheck) --r;
        r -= quietHistory / LmrHistoryDivisor;
        r = std::clamp(r, 0, newDepth - 1);
      }
      score = -search(-a - 1, -a, newDepth - r, ply + 1, false);
      int fullDepth = newDepth;
      if (r > 0 && score > a) {
        fullDepth += (score > node.best + DeeperMargin + DeeperMarginPerPly * newDepth) -
                     (score < node.best + ShallowerMargin);
        if (fullDepth > newDepth - r) score = -search(-a - 1, -a, fullDepth, ply + 1, false);
      }
      if (pvNode && score > a && score < beta) score = -search(-beta, -a, fullDepth, ply + 1, true);
    }
    takeBack(board_, m, undo);
    if (stopped_) return DrawScore;
    if (node.raise(m, score)) {
      updatePv(ply, m);
      if (root) rootScore_ = score;
      if (score >= beta) {
        if (quiet) rewardQuiet(ply, m, depth, quiets, quietCount);
        break;
      }
    }
    if (quiet && quietCount < QuietsKept) quiets[quietCount++] = m;
  }
  if (legal == 0) return leftOut ? alpha : checked ? matedIn(ply) : DrawScore;
  if (!leftOut && !rootExcludes) table_->store(key, node.tableMove(), toTable(node.best, ply), depth, node.bound());
  return node.best;
}

int Worker::quiesce(int alpha, int beta, int ply, bool pvNode) {
  if (!enter(ply)) return DrawScore;
  if (isDraw(ply)) return DrawScore;
  if (ply >= MaxPly - 1) return evaluateNode();

  const uint64_t key = keys_[keyBase_ + ply];
  TableHit hit;
  const bool found = table_->probe(key, hit);
  const int tableScore = found ? fromTable(hit.score, ply) : 0;
  if (found && !pvNode && cutsOff(hit, tableScore, alpha, beta)) return tableScore;

  // Standing pat, unless in check: then every move is tried.
  const bool checked = inCheck(board_, board_.sideToMove);
  int standPat = matedIn(ply);
  if (!checked) {
    standPat = evaluateNode();
    if (standPat >= beta) return standPat;
  }
  NodeBest node(std::max(alpha, standPat), beta, standPat);

  ScoredMove* list = lists_[ply];
  int count = 0;
  if (checked)
    generateMoves(board_, list, count);
  else
    generateCaptures(board_, list, count);
  orderMoves(list, count, found ? hit.move : 0, ply);

  for (int i = 0; i < count; ++i) {
    const Move m = pickNext(list, i, count);
    // In check, the quiet evasions are skipped once a move holds off the mate.
    if (checked && node.best > -ModernMateBound && isQuiet(m)) continue;
    // A capture too small to lift the evaluation to alpha is still tried
    // when it gives check (it may mate).
    bool checkUnknown = false;  // tried only if it checks, which the move itself must tell
    if (!checked) {
      if (list[i].score < 0) continue;  // loses material by exchange
      if (!(m.bits & Promotion) && standPat + capturedValue(m) + DeltaMargin <= node.alpha) {
        const int checks = givesCheckQuick(board_, m);
        if (checks == 0) continue;
        checkUnknown = checks < 0;
      }
    }
    const uint64_t childKey = keyAfter(board_, m, key);
    table_->prefetch(childKey);
    UndoRecord undo;
    if (!makeMove(board_, m, undo, checked)) continue;
    if (checkUnknown && !inCheck(board_, board_.sideToMove)) {
      takeBack(board_, m, undo);
      continue;
    }
    pushKey(ply + 1, childKey, board_.fiftyCounter == 0);
    played_[ply] = m;
    const int score = -quiesce(-beta, -node.alpha, ply + 1, pvNode);
    takeBack(board_, m, undo);
    if (stopped_) return DrawScore;
    if (node.raise(m, score)) {
      updatePv(ply, m);
      if (score >= beta) break;
    }
  }
  table_->store(key, node.tableMove(), toTable(node.best, ply), 0, node.bound());
  return node.best;
}

