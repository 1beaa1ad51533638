// Pseudo-legal move generation with ordering scores.
#include "board/board.h"
#include "board/bits.h"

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

// A capture scores by victim, then attacker.
inline int captureScore(const Board& board, int to, int moverKind) {
  return CaptureBase + VictimWeight * board.piece[to] - moverKind;
}

// A move without promotion and its score.
inline void addEntry(int from, int to, int bits, int score, ScoredMove* list, int& count) {
  ScoredMove& e = list[count++];
  e.move = Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), NoPromotion, static_cast<uint8_t>(bits)};
  e.score = score;
}

void addMove(const Board& board, int from, int to, int bits, ScoredMove* list, int& count,
             const HistoryTable& history) {
  if ((bits & PawnMove) && onLastRank(board.sideToMove, to)) {
    for (int i = 0; i < 4; ++i) {
      ScoredMove& e = list[count++];
      e.move = Move{static_cast<uint8_t>(from), static_cast<uint8_t>(to), static_cast<uint8_t>(PromotionKinds[i]),
                    static_cast<uint8_t>(bits | Promotion)};
      e.score = PromotionScore[i];
    }
    return;
  }
  addEntry(from, to, bits, (bits & Capture) ? captureScore(board, to, board.piece[from]) : history[from][to], list,
           count);
}

// Both captures of a pawn, towards file a first: the lower square for
// either colour, so the targets come in rising bit order.
void pawnCaptures(const Board& board, int s, int side, ScoredMove* list, int& count, const HistoryTable& history) {
  for (uint64_t targets = Rays.pawnCaptureMask[side][s] & board.occupied[side ^ 1]; targets != 0;
       targets &= targets - 1)
    addMove(board, s, lowestBit(targets), Capture | PawnMove, list, count, history);
}

// A move of a piece other than a pawn, scored as a quiet move by its history
// or as a capture by victim and attacker.
inline void addQuiet(int from, int to, ScoredMove* list, int& count, const HistoryTable& history) {
  addEntry(from, to, 0, history[from][to], list, count);
}

inline void addCapture(const Board& board, int from, int to, int moverKind, ScoredMove* list, int& count) {
  addEntry(from, to, Capture, captureScore(board, to, moverKind), list, count);
}

// Captures onto the targets in rising bit order (knight, king and pawn steps
// rise in the order of their mailbox steps), none promoting.
inline void stepCaptures(const Board& board, int from, uint64_t targets, int moverKind, ScoredMove* list, int& count) {
  const int bits = moverKind == Pawn ? Capture | PawnMove : Capture;
  for (; targets != 0; targets &= targets - 1) {
    const int t = lowestBit(targets);
    addEntry(from, t, bits, captureScore(board, t, moverKind), list, count);
  }
}

// Steps of a knight or king. Their square steps rise in the order of the
// kind's mailbox steps, so the targets in rising bit order are that order.
void stepMoves(const Board& board, int s, int kind, uint64_t targets, ScoredMove* list, int& count,
               const HistoryTable& history) {
  const int side = board.sideToMove;
  const uint64_t enemy = board.occupied[side ^ 1];
  targets &= ~board.occupied[side];
  while (targets != 0) {
    const int t = lowestBit(targets);
    targets &= targets - 1;
    if (enemy >> t & 1) addCapture(board, s, t, kind, list, count);
    else addQuiet(s, t, list, count, history);
  }
}

// Lines of a bishop, rook or queen in the order of the kind's steps: the
// empty squares up to the nearest piece, then that piece when it is an enemy.
void lineMoves(const Board& board, int s, int kind, const int* lines, int lineCount, ScoredMove* list, int& count,
               const HistoryTable& history) {
  const int side = board.sideToMove;
  const uint64_t enemy = board.occupied[side ^ 1];
  const uint64_t occupancy = enemy | board.occupied[side];
  for (int i = 0; i < lineCount; ++i) {
    const int d = lines[i];
    const int blocker = firstOnLine(Rays, s, d, occupancy);
    const uint8_t* ray = Rays.ray[s][d];
    const int n = Rays.length[s][d];
    for (int k = 0; k < n && ray[k] != blocker; ++k) addQuiet(s, ray[k], list, count, history);
    if (blocker >= 0 && (enemy >> blocker & 1)) addCapture(board, s, blocker, kind, list, count);
  }
}

constexpr int QueenLines[8] = {0, 1, 2, 3, 4, 5, 6, 7};

void pieceMoves(const Board& board, int s, int kind, ScoredMove* list, int& count, const HistoryTable& history) {
  switch (kind) {
    case Knight: stepMoves(board, s, kind, Rays.knightMask[s], list, count, history); break;
    case Bishop: lineMoves(board, s, kind, BishopLines, 4, list, count, history); break;
    case Rook: lineMoves(board, s, kind, RookLines, 4, list, count, history); break;
    case Queen: lineMoves(board, s, kind, QueenLines, 8, list, count, history); break;
    case King: stepMoves(board, s, kind, Rays.kingMask[s], list, count, history); break;
    default: break;
  }
}

// Both castling moves of the side, king side first. Only the listed King of
// the mover's colour and a Rook of its colour on the home squares qualify.
void castlingMoves(const Board& board, int side, ScoredMove* list, int& count, const HistoryTable& history) {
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
    if (clear) addMove(board, r.king, r.to, Castle, list, count, history);
  }
}

// En passant onto the square passed over by the last double step. The square
// must lie on the rank the double step leaves it on, be empty, and have the
// enemy pawn behind it; an edited value that fails this yields nothing.
void enPassantMoves(const Board& board, int side, ScoredMove* list, int& count, const HistoryTable& history) {
  const int e = board.enPassantSquare;
  if (e < 0) return;
  const int rank6Row = 2, rank3Row = 5;
  if (e >= 64 || rowOf(e) != (side == Light ? rank6Row : rank3Row)) return;
  const int victim = side == Light ? e + 8 : e - 8;
  if (board.piece[e] != Empty || board.piece[victim] != Pawn || board.color[victim] != (side ^ 1)) return;
  const int fromA = side == Light ? e + 7 : e - 9;
  const int fromH = side == Light ? e + 9 : e - 7;
  if (fileOf(e) != 0 && board.color[fromA] == side && board.piece[fromA] == Pawn)
    addMove(board, fromA, e, Capture | PawnMove | EnPassant, list, count, history);
  if (fileOf(e) != 7 && board.color[fromH] == side && board.piece[fromH] == Pawn)
    addMove(board, fromH, e, Capture | PawnMove | EnPassant, list, count, history);
}

void generate(const Board& board, ScoredMove* list, int& listEnd, const HistoryTable& history) {
  int count = listEnd;
  const int side = board.sideToMove;
  const int begin = side == Light ? board.lightBegin : board.darkBegin;
  const int end = side == Light ? board.darkBegin : board.rangeEnd;
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    const int kind = board.piece[s];
    if (kind == Empty) continue;
    if (kind == Pawn) {
      const int t = s + PawnStep[side].forward;
      if (beforeLastRank(side, s)) {
        // Captures and the push promote.
        pawnCaptures(board, s, side, list, count, history);
        if (board.piece[t] == Empty) addMove(board, s, t, PawnMove, list, count, history);
        continue;
      }
      stepCaptures(board, s, Rays.pawnCaptureMask[side][s] & board.occupied[side ^ 1], Pawn, list, count);
      if (board.piece[t] == Empty) {
        addEntry(s, t, PawnMove, history[s][t], list, count);
        const int t2 = t + PawnStep[side].forward;
        if (onStartRank(side, s) && board.piece[t2] == Empty)
          addEntry(s, t2, PawnMove | DoublePush, history[s][t2], list, count);
      }
    } else {
      pieceMoves(board, s, kind, list, count, history);
    }
  }
  castlingMoves(board, side, list, count, history);
  enPassantMoves(board, side, list, count, history);
  listEnd = count;
}

// The captures, and the pushes that promote, of the same generation in the
// same order with the same scores, read from masks.
// Per side, square and kind: the squares the piece could capture on (all of
// them for a pawn about to promote, whose push counts too), and the lines of
// a slider in the order of its steps, those running towards lower squares
// first (four slots each; a bishop or rook leaves two of each empty).
struct CaptureTables {
  uint64_t reach[2][OffBoard + 1][8];  // by side, square and kind; a captured entry's square 64 reaches nothing
  uint64_t lines[3][64][8];
};

constexpr CaptureTables makeCaptureTables() {
  CaptureTables t{};
  constexpr int Order[3][8] = {{0, 2, -1, -1, 5, 7, -1, -1}, {1, 3, -1, -1, 4, 6, -1, -1}, {0, 1, 2, 3, 4, 5, 6, 7}};
  for (int sq = 0; sq < 64; ++sq) {
    for (int side = 0; side < 2; ++side) {
      t.reach[side][sq][Pawn] = (side == Light ? sq <= 15 : sq >= 48) ? ~uint64_t{0} : Rays.pawnCaptureMask[side][sq];
      t.reach[side][sq][Knight] = Rays.knightMask[sq];
      t.reach[side][sq][Bishop] = Rays.bishopMask[sq];
      t.reach[side][sq][Rook] = Rays.rookMask[sq];
      t.reach[side][sq][Queen] = Rays.bishopMask[sq] | Rays.rookMask[sq];
      t.reach[side][sq][King] = Rays.kingMask[sq];
    }
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 8; ++i) t.lines[k][sq][i] = Order[k][i] < 0 ? 0 : Rays.lineMask[sq][Order[k][i]];
  }
  return t;
}

constexpr CaptureTables CaptureMasks = makeCaptureTables();

// A capture entry is written in place and kept only when the target bit is
// set (the caller's room covers the one entry past the list).
inline void keepCapture(const Board& board, int from, uint64_t target, int moverKind, ScoredMove* list, int& count) {
  const int t = lowestBit(target | (uint64_t{1} << 63));
  ScoredMove& e = list[count];
  e.move = Move{static_cast<uint8_t>(from), static_cast<uint8_t>(t), NoPromotion, Capture};
  e.score = captureScore(board, t, moverKind);
  count += target != 0;
}

// The lines of a slider with Half of them on each side of its square: the
// nearest piece of each, kept when it is an enemy.
template <int Half>
inline void lineCaptures(const Board& board, int s, int kind, uint64_t occupancy, uint64_t enemy, ScoredMove* list,
                         int& count) {
  const uint64_t* lines = CaptureMasks.lines[kind - Bishop][s];
  uint64_t nearest[2 * Half];
  uint64_t any = 0;
  for (int i = 0; i < Half; ++i) {
    const uint64_t hit = lines[i] & occupancy;
    nearest[i] = squareBit(highestBit(hit | 1)) & hit & enemy;
    const uint64_t hit2 = lines[4 + i] & occupancy;
    nearest[Half + i] = hit2 & (0 - hit2) & enemy;
    any |= nearest[i] | nearest[Half + i];
  }
  if (any == 0) return;
  for (int i = 0; i < 2 * Half; ++i) keepCapture(board, s, nearest[i], kind, list, count);
}

// The captures of one piece whose reach holds an enemy (or of a pawn about
// to promote).
inline void pieceCaptures(const Board& board, int s, int kind, uint64_t reach, int side, uint64_t occupancy,
                          uint64_t enemy, ScoredMove* list, int& count) {
  if (kind == Queen) {
    lineCaptures<4>(board, s, kind, occupancy, enemy, list, count);
  } else if (kind == Bishop || kind == Rook) {
    lineCaptures<2>(board, s, kind, occupancy, enemy, list, count);
  } else if (reach != ~uint64_t{0}) {
    stepCaptures(board, s, reach & enemy, kind, list, count);
  } else {
    // A pawn before its last rank: captures and the push promote.
    pawnCaptures(board, s, side, list, count, NoHistory);
    const int t = s + PawnStep[side].forward;
    if (board.piece[t] == Empty) addMove(board, s, t, PawnMove, list, count, NoHistory);
  }
}

constexpr uint64_t PromotingRank[2] = {0xFFull << 8, 0xFFull << 48};

void captures(const Board& board, ScoredMove* list, int& listEnd) {
  int count = listEnd;
  const int side = board.sideToMove;
  const uint64_t own = board.occupied[side];
  const uint64_t enemy = board.occupied[side ^ 1];
  const uint64_t occupancy = enemy | own;
  const int begin = side == Light ? board.lightBegin : board.darkBegin;
  const int end = side == Light ? board.darkBegin : board.rangeEnd;
  const uint64_t(*reachOf)[8] = CaptureMasks.reach[side];
  if (board.allListed[side] && makeTakeBackRestores(board)) {
    // The side's pieces are its listed ones: the squares of the pieces with
    // something to do, pawns all at once, then their list slots in order.
    const uint64_t pawns = own & board.kindSquares[Pawn];
    const uint64_t pawnTargets = side == Light ? ((enemy & ~FileHSquares) << 9) | ((enemy & ~FileASquares) << 7)
                                               : ((enemy & ~FileHSquares) >> 7) | ((enemy & ~FileASquares) >> 9);
    uint64_t active = pawns & (pawnTargets | PromotingRank[side]);
    for (uint64_t others = own & ~pawns; others != 0; others &= others - 1) {
      const int sq = lowestBit(others);
      active |= uint64_t{(reachOf[sq][board.piece[sq]] & enemy) != 0} << sq;
    }
    uint32_t slots = 0;
    for (; active != 0; active &= active - 1)
      slots |= uint32_t{1} << (board.PieceArIndex[lowestBit(active)] - begin);
    for (; slots != 0; slots &= slots - 1) {
      const int s = board.PieceAr[begin + lowestBit(slots)];
      const int kind = board.piece[s];
      pieceCaptures(board, s, kind, reachOf[s][kind], side, occupancy, enemy, list, count);
    }
  } else {
    // A piece is passed over when its reach holds no enemy; with no enemy on
    // the board every listed piece is looked at, for the promoting pushes.
    const uint64_t passing = enemy != 0 ? enemy : ~uint64_t{0};
    for (int p = begin; p < end; ++p) {
      const int s = board.PieceAr[p];
      const int kind = board.piece[s];
      const uint64_t reach = reachOf[s][kind];
      if ((reach & passing) != 0) pieceCaptures(board, s, kind, reach, side, occupancy, enemy, list, count);
    }
  }
  enPassantMoves(board, side, list, count, NoHistory);
  listEnd = count;
}

}  // namespace

void generateMoves(const Board& board, ScoredMove* list, int& count, const HistoryTable* history) {
  generate(board, list, count, history ? *history : NoHistory);
}

void generateCaptures(const Board& board, ScoredMove* list, int& count) { captures(board, list, count); }
