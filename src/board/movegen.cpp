// Pseudo-legal move generation with ordering scores.
#include "board/board.h"
#include "board/rays.h"

namespace {

constexpr int PromotionScore[4] = {1000040, 1000030, 1000020, 1000010};
constexpr int PromotionKinds[4] = {Queen, Rook, Bishop, Knight};
constexpr int CaptureBase = 1000000;
constexpr int VictimWeight = 10;

constexpr int E1 = 60, F1 = 61, G1 = 62, H1 = 63, D1 = 59, C1 = 58, B1 = 57, A1 = 56;
constexpr int E8 = 4, F8 = 5, G8 = 6, H8 = 7, D8 = 3, C8 = 2, B8 = 1, A8 = 0;

// Per side: forward step, diagonal steps towards file a and file h, start rank test.
struct PawnDirs {
  int forward;
  int towardsA;
  int towardsH;
};
constexpr PawnDirs PawnStep[2] = {{-8, -9, -7}, {8, 7, 9}};

inline bool onLastRank(int side, int sq) { return side == Light ? sq < 8 : sq >= 56; }
inline bool onStartRank(int side, int sq) { return side == Light ? sq >= 48 : sq <= 15; }
inline bool beforeLastRank(int side, int sq) { return side == Light ? sq <= 15 : sq >= 48; }

// Quiet moves of a generation without a history table score 0.
constexpr HistoryTable NoHistory = {};

void addMove(int from, int to, int bits, ScoredMove* list, int& count, const HistoryTable& history) {
  if ((bits & PawnMove) && onLastRank(board.sideToMove, to)) {
    for (int i = 0; i < 4; ++i) {
      ScoredMove& e = list[count++];
      e.move = Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(PromotionKinds[i]),
                    static_cast<uint8_t>(bits | Promotion)};
      e.score = PromotionScore[i];
    }
    return;
  }
  ScoredMove& e = list[count++];
  e.move = Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), NoPromotion, static_cast<uint8_t>(bits)};
  e.score = (bits & Capture) ? CaptureBase + VictimWeight * board.piece[to] - board.piece[from]
                             : history[from][to];
}

// Both captures of a pawn, towards file a first: the lower square for
// either colour, so the targets come in rising bit order.
void pawnCaptures(int s, int side, ScoredMove* list, int& count, const HistoryTable& history) {
  for (uint64_t targets = Rays.pawnCaptureMask[side][s] & board.occupied[side ^ 1]; targets != 0;
       targets &= targets - 1)
    addMove(s, __builtin_ctzll(targets), Capture | PawnMove, list, count, history);
}

// A move of a piece other than a pawn: no promotion, scored as a capture by
// victim and attacker or as a quiet move by its history.
inline void addQuiet(int from, int to, ScoredMove* list, int& count, const HistoryTable& history) {
  ScoredMove& e = list[count++];
  e.move = Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), NoPromotion, 0};
  e.score = history[from][to];
}

inline void addCapture(int from, int to, int moverKind, ScoredMove* list, int& count) {
  ScoredMove& e = list[count++];
  e.move = Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), NoPromotion, Capture};
  e.score = CaptureBase + VictimWeight * board.piece[to] - moverKind;
}

// Steps of a knight or king. Their square steps rise in the order of the
// kind's mailbox steps, so the targets in rising bit order are that order.
template <bool CapturesOnly>
void stepMoves(int s, int kind, uint64_t targets, ScoredMove* list, int& count, const HistoryTable& history) {
  const int side = board.sideToMove;
  const uint64_t enemy = board.occupied[side ^ 1];
  targets &= CapturesOnly ? enemy : ~board.occupied[side];
  while (targets != 0) {
    const int t = __builtin_ctzll(targets);
    targets &= targets - 1;
    if (CapturesOnly || (enemy >> t & 1)) addCapture(s, t, kind, list, count);
    else addQuiet(s, t, list, count, history);
  }
}

// Lines of a bishop, rook or queen in the order of the kind's steps: the
// empty squares up to the nearest piece, then that piece when it is an enemy.
template <bool CapturesOnly>
void lineMoves(int s, int kind, const int* lines, int lineCount, ScoredMove* list, int& count,
               const HistoryTable& history) {
  const int side = board.sideToMove;
  const uint64_t enemy = board.occupied[side ^ 1];
  const uint64_t occupancy = enemy | board.occupied[side];
  for (int i = 0; i < lineCount; ++i) {
    const int d = lines[i];
    const int blocker = firstOnLine(Rays, s, d, occupancy);
    if (!CapturesOnly) {
      const uint8_t* ray = Rays.ray[s][d];
      const int n = Rays.length[s][d];
      for (int k = 0; k < n && ray[k] != blocker; ++k) addQuiet(s, ray[k], list, count, history);
    }
    if (blocker >= 0 && (enemy >> blocker & 1)) addCapture(s, blocker, kind, list, count);
  }
}

constexpr int QueenLines[8] = {0, 1, 2, 3, 4, 5, 6, 7};

template <bool CapturesOnly>
void pieceMoves(int s, int kind, ScoredMove* list, int& count, const HistoryTable& history) {
  switch (kind) {
    case Knight: stepMoves<CapturesOnly>(s, kind, Rays.knightMask[s], list, count, history); break;
    case Bishop: lineMoves<CapturesOnly>(s, kind, BishopLines, 4, list, count, history); break;
    case Rook: lineMoves<CapturesOnly>(s, kind, RookLines, 4, list, count, history); break;
    case Queen: lineMoves<CapturesOnly>(s, kind, QueenLines, 8, list, count, history); break;
    case King: stepMoves<CapturesOnly>(s, kind, Rays.kingMask[s], list, count, history); break;
    default: break;
  }
}

// Both castling moves of the side, king side first. Only the listed King of
// the mover's colour and a Rook of its colour on the home squares qualify.
void castlingMoves(int side, ScoredMove* list, int& count, const HistoryTable& history) {
  struct CastleRule {
    int right, king, rook, to;
    int empty[3];
    int emptyCount;
  };
  static constexpr CastleRule Rules[2][2] = {
      {{1, E1, H1, G1, {F1, G1, 0}, 2}, {2, E1, A1, C1, {D1, C1, B1}, 3}},
      {{4, E8, H8, G8, {F8, G8, 0}, 2}, {8, E8, A8, C8, {D8, C8, B8}, 3}},
  };
  const int kingSlot = side == Light ? board.lightBegin : board.darkBegin;
  for (const CastleRule& r : Rules[side]) {
    if (!(board.castleRights & r.right)) continue;
    if (board.piece[r.king] != King || board.piece[r.rook] != Rook) continue;
    if (board.color[r.king] != side || board.color[r.rook] != side || board.PieceAr[kingSlot] != r.king) continue;
    bool clear = true;
    for (int i = 0; i < r.emptyCount; ++i) clear = clear && board.piece[r.empty[i]] == Empty;
    if (clear) addMove(r.king, r.to, Castle, list, count, history);
  }
}

// En passant onto the square passed over by the last double step. The square
// must lie on the rank the double step leaves it on, be empty, and have the
// enemy pawn behind it; an edited value that fails this yields nothing.
void enPassantMoves(int side, ScoredMove* list, int& count, const HistoryTable& history) {
  const int e = board.enPassantSquare;
  if (e < 0) return;
  const int rank6Row = 2, rank3Row = 5;
  if (e >= 64 || rowOf(e) != (side == Light ? rank6Row : rank3Row)) return;
  const int victim = side == Light ? e + 8 : e - 8;
  if (board.piece[e] != Empty || board.piece[victim] != Pawn || board.color[victim] != (side ^ 1)) return;
  const int fromA = side == Light ? e + 7 : e - 9;
  const int fromH = side == Light ? e + 9 : e - 7;
  if (fileOf(e) != 0 && board.color[fromA] == side && board.piece[fromA] == Pawn)
    addMove(fromA, e, Capture | PawnMove | EnPassant, list, count, history);
  if (fileOf(e) != 7 && board.color[fromH] == side && board.piece[fromH] == Pawn)
    addMove(fromH, e, Capture | PawnMove | EnPassant, list, count, history);
}

template <bool CapturesOnly>
void generate(ScoredMove* list, int& listEnd, const HistoryTable& history) {
  int count = listEnd;
  const int side = board.sideToMove;
  const int begin = side == Light ? board.lightBegin : board.darkBegin;
  const int end = side == Light ? board.darkBegin : board.rangeEnd;
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    const int kind = board.piece[s];
    if (kind == Empty) continue;
    if (kind == Pawn) {
      pawnCaptures(s, side, list, count, history);
      const int t = s + PawnStep[side].forward;
      if (CapturesOnly) {
        if (beforeLastRank(side, s) && board.piece[t] == Empty) addMove(s, t, PawnMove, list, count, history);
      } else if (board.piece[t] == Empty) {
        addMove(s, t, PawnMove, list, count, history);
        const int t2 = t + PawnStep[side].forward;
        if (onStartRank(side, s) && board.piece[t2] == Empty) addMove(s, t2, PawnMove | DoublePush, list, count, history);
      }
    } else {
      pieceMoves<CapturesOnly>(s, kind, list, count, history);
    }
  }
  if (!CapturesOnly) castlingMoves(side, list, count, history);
  enPassantMoves(side, list, count, history);
  listEnd = count;
}

}  // namespace

void generateMoves(ScoredMove* list, int& count, const HistoryTable* history) {
  generate<false>(list, count, history ? *history : NoHistory);
}

void generateCaptures(ScoredMove* list, int& count) { generate<true>(list, count, NoHistory); }
