// The attack test: whether a colour attacks a square, whether a side is in
// check, and what can answer a check.
#include "board/attackers.h"
#include "board/board.h"
#include "board/bits.h"

namespace {

// Attacks by mailbox difference: for each difference between two squares'
// 10x12 indices, the kinds of piece that can reach across it and the one step
// that lines up with it. A ray that wraps over the board edge meets the
// mailbox border (-1) on its walk and reaches nothing.
constexpr int MailboxWidth = 10;
constexpr int MaxRayLength = 7;
constexpr int MaxDifference = MaxRayLength * (MailboxWidth + 1);  // 77
constexpr int DifferenceCount = 2 * MaxDifference + 1;

constexpr uint8_t kindBit(int kind) { return static_cast<uint8_t>(1u << kind); }

// Pawns attack one way only: bits of their own beside the kinds (a pawn's
// capture steps never wrap on the mailbox, as its file test never lets them).
constexpr uint8_t LightPawnBit = 1u << 6;
constexpr uint8_t DarkPawnBit = 1u << 7;

// The table bit of a listed piece by side and kind; an empty entry has none.
constexpr uint8_t AttackerBits[2][Empty + 1] = {
    {LightPawnBit, kindBit(Knight), kindBit(Bishop), kindBit(Rook), kindBit(Queen), kindBit(King), 0},
    {DarkPawnBit, kindBit(Knight), kindBit(Bishop), kindBit(Rook), kindBit(Queen), kindBit(King), 0},
};

struct AttackTable {
  uint8_t kinds[DifferenceCount];  // attacker bits of every piece that can attack across the difference
  int mailbox[OffBoard + 1];       // SquareTo120, with OffBoard read as a8 (its entry is empty)
  int8_t step[DifferenceCount];    // the mailbox step along the line, 0 off any line
};

constexpr AttackTable makeAttackTable() {
  constexpr int KnightSteps[8] = {-21, -19, -12, -8, 8, 12, 19, 21};
  constexpr int Diagonal[4] = {-11, -9, 9, 11};
  constexpr int Straight[4] = {-10, -1, 1, 10};
  AttackTable t{};
  for (int sq = 0; sq <= OffBoard; ++sq) t.mailbox[sq] = sq == OffBoard ? 21 : 21 + MailboxWidth * rowOf(sq) + fileOf(sq);
  for (int d : KnightSteps) t.kinds[d + MaxDifference] |= kindBit(Knight);
  t.kinds[-11 + MaxDifference] |= LightPawnBit;
  t.kinds[-9 + MaxDifference] |= LightPawnBit;
  t.kinds[9 + MaxDifference] |= DarkPawnBit;
  t.kinds[11 + MaxDifference] |= DarkPawnBit;
  for (int line = 0; line < 2; ++line) {
    const int* steps = line == 0 ? Diagonal : Straight;
    const int slider = line == 0 ? Bishop : Rook;
    for (int i = 0; i < 4; ++i) {
      const int d = steps[i];
      t.kinds[d + MaxDifference] |= kindBit(King);
      for (int n = 1; n <= MaxRayLength; ++n) {
        t.kinds[n * d + MaxDifference] |= kindBit(slider) | kindBit(Queen);
        t.step[n * d + MaxDifference] = static_cast<int8_t>(d);
      }
    }
  }
  return t;
}

constexpr AttackTable Attacks = makeAttackTable();

inline bool pawnAttacks(int s, int square, int bySide) {
  const int towardsA = bySide == Light ? s - 9 : s + 7;
  const int towardsH = bySide == Light ? s - 7 : s + 9;
  return (fileOf(s) != 0 && towardsA == square) || (fileOf(s) != 7 && towardsH == square);
}

// Every step between s and square along the line is empty (and on the board).
inline bool rayIsOpen(const Board& board, int s, int square, int step) {
  int t = stepFrom(s, step);
  while (t >= 0 && t != square) {
    if (board.piece[t] != Empty) return false;
    t = stepFrom(t, step);
  }
  return t == square;
}

// The plain walk of every listed piece's moves; serves targets off the board.
bool isAttackedByWalk(const Board& board, int square, int bySide, int begin, int end) {
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    const int kind = board.piece[s];
    if (kind == Empty) continue;
    if (kind == Pawn) {
      if (pawnAttacks(s, square, bySide)) return true;
      continue;
    }
    for (int i = 0; i < StepCount[kind]; ++i) {
      const int d = StepOffsets[kind][i];
      int t = stepFrom(s, d);
      while (t >= 0) {
        if (t == square) return true;
        if (!SlidingKind[kind] || board.piece[t] != Empty) break;
        t = stepFrom(t, d);
      }
    }
  }
  return false;
}

bool isAttackedOnSquares(const Board& board, int square, int bySide) {
  return attackedOnSquares(board, square, bySide, board.occupied[bySide], board.occupied[Light] | board.occupied[Dark]);
}

// The attack test of a board whose lists the squares may not match, or of a
// target off the board.
[[gnu::noinline]] bool isAttackedByList(const Board& board, int square, int bySide) {
  const int begin = bySide == Light ? board.lightBegin : board.darkBegin;
  const int end = bySide == Light ? board.darkBegin : board.rangeEnd;
  if (square < 0 || square >= OffBoard) return isAttackedByWalk(board, square, bySide, begin, end);
  const int target = SquareTo120[square] + MaxDifference;
  const uint8_t* bits = AttackerBits[bySide == Light ? Light : Dark];
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    const int kind = board.piece[s];
    const int difference = target - Attacks.mailbox[s];
    if (!(Attacks.kinds[difference] & bits[kind])) continue;
    if (!SlidingKind[kind] || rayIsOpen(board, s, square, Attacks.step[difference])) return true;
  }
  return false;
}

}  // namespace

bool isAttacked(const Board& board, int square, int bySide) {
  if (static_cast<unsigned>(square) < OffBoard && static_cast<unsigned>(bySide) <= Dark && board.allListed[bySide] &&
      board.roundTripsExact)
    return isAttackedOnSquares(board, square, bySide);
  return isAttackedByList(board, square, bySide);
}

bool inCheck(const Board& board, int side) {
  const int king = board.PieceAr[side == Light ? board.lightBegin : board.darkBegin];
  return isAttacked(board, king, side ^ 1);
}

CheckAnswers checkAnswers(const Board& board) {
  const int mover = board.sideToMove;
  const int king = board.PieceAr[mover == Light ? board.lightBegin : board.darkBegin];
  CheckAnswers none;
  none.king = king;
  if (static_cast<unsigned>(mover) > Dark || !board.roundTripsExact || !board.allListed[Light] ||
      !board.allListed[Dark])
    return none;
  if (king < 0 || king >= OffBoard) return none;
  const int enemy = mover ^ 1;
  const uint64_t theirs = board.occupied[enemy];
  const uint64_t all = board.occupied[Light] | board.occupied[Dark];
  const uint64_t* kinds = board.kindSquares;
  uint64_t others = ((Rays.knightMask[king] & kinds[Knight]) | (Rays.pawnCaptureMask[mover][king] & kinds[Pawn])) & theirs;
  int checkers = popCount(others);
  // The square behind the King on a checking line stays attacked through the square it leaves.
  uint64_t behind = 0;
  for (int d = 0; d < 8; ++d) {
    const int t = firstOnLine(Rays, king, d, all);
    if (t < 0 || !(theirs >> t & 1) || !(lineSliders(board, d) >> t & 1)) continue;
    others |= Rays.lineMask[king][d] ^ Rays.lineMask[t][d];  // up to the checker, itself included
    if (Rays.length[king][7 - d] > 0) behind |= squareBit(Rays.ray[king][7 - d][0]);
    ++checkers;
  }
  if (checkers == 0) return none;
  CheckAnswers answers;
  answers.king = king;
  answers.others = checkers == 1 ? others : 0;
  // King steps to squares an enemy pawn, knight or king attacks are illegal.
  answers.kingSteps = Rays.kingMask[king] & ~board.occupied[mover] & ~behind;
  for (int to : squaresOf(answers.kingSteps))
    if (stepperAttackers(board, to, enemy, theirs) != 0) answers.kingSteps &= ~squareBit(to);
  return answers;
}
