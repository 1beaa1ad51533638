// Board diagram and the audit of the square arrays against the piece lists.
#include "board/board.h"
#include "base/output.h"

namespace {

// Draws the board as text and checks that its squares, piece lists and summaries agree. The audit
// goes from squares to lists, then from lists to squares, and last compares the stored summaries
// with freshly rebuilt ones. Faults gather in one AuditVerdict, so a run goes on after the first
// and can log several. displayBoard joins the diagram to the verdict, while boardIsConsistent runs
// the same audit without logging.
constexpr int LowerCaseShift = 32;

// Audit failure: the diagnostic goes to the debug log (unless silent), the verdict says BUG.
struct AuditVerdict {
  bool clean = true;
  bool logs = true;
};

void fault(AuditVerdict& clean, const std::string& text) {
  clean.clean = false;
  if (clean.logs) DebugLog("Board", text, "\n");
}

// The order of the tests matters: the range check must come before s is used as an index. OffBoard
// slots are skipped as holding no piece. wrongColourText is a format string that takes the slot
// number.
void auditRange(const Board& board, AuditVerdict& clean, int begin, int end, int colour, const char* wrongColourText) {
  for (int p = begin; p < end; ++p) {
    const int s = board.PieceAr[p];
    if (s == OffBoard) continue;
    if (s < 0 || s > OffBoard) {
      fault(clean, format("List entry out of range in BI at %d", p));
    } else if (board.color[s] != colour) {
      fault(clean, format(wrongColourText, p));
    } else if (board.PieceArIndex[s] != p) {
      fault(clean, format("BI <> AI at  %d", p));
    }
  }
}

}  // namespace

std::string boardDiagram(const Board& board) {
  std::string text = "\n8";
  bool sawFault = false;
  for (int sq = 0; sq < 64; ++sq) {
    const int kind = board.piece[sq];
    // A kind outside Pawn to King would index past PieceLetters, so it becomes '?', which the
    // shift for Dark turns into '_' (63 + 32 = 95).
    const char letter = kind >= Pawn && kind <= King ? PieceLetters[kind] : '?';
    switch (board.color[sq]) {
      case Empty: text += " ."; break;
      case Light: text += ' '; text += letter; break;
      case Dark: text += ' '; text += static_cast<char>(letter + LowerCaseShift); break;
      default: sawFault = true; break;
    }
    // After the last file of a row comes the label of the next: square 7 gives 7 - 0 = 7. The 8 is
    // already in the text, and no row follows square 63.
    if ((sq & 7) == 7 && sq != 63) text += format("\n%d", 7 - (sq >> 3));
  }
  text += "\n\n  a b c d e f g h\n\n";
  if (sawFault) DebugLog("****", "Bug seen in PrintBoard", "\n");
  return text;
}

// The board is not const because the audit rebuilds its summaries in place before restoring them.
std::string displayBoard(Board& board) {
  std::string text = boardDiagram(board);
  text += auditBoard(board) ? "Board Audit Result: clean\n" : "Board Audit Result: BUG\n";
  return text;
}

namespace {

bool runAudit(Board& board, bool logs) {
  AuditVerdict clean;
  clean.logs = logs;
  for (int sq = 0; sq < 64; ++sq) {
    if (board.piece[sq] == Empty) continue;
    const int p = board.PieceArIndex[sq];
    if (board.color[sq] == Empty)
      fault(clean, format("Piece without color at: %d", sq));
    else if (p == -1)
      fault(clean, format("Piece & color but no PieceArIndex at: %d", sq));
    else if (p < 0 || p >= 32 || board.PieceAr[p] != sq)
      fault(clean, format("Piece & color & PieceArIndex but BI <> AI at: %d", sq));
  }
  auditRange(board, clean, board.lightBegin, board.darkBegin, Light, "Non-Light piece in Light range in BI at %d");
  auditRange(board, clean, board.darkBegin, board.rangeEnd, Dark, "Non-Dark piece in Dark range in BI at %d");
  for (int sq = 0; sq < 64; ++sq) {
    const int c = board.color[sq];
    const uint64_t bit = uint64_t{1} << sq;
    const bool light = board.occupied[Light] & bit;
    const bool dark = board.occupied[Dark] & bit;
    // Compares square by square, so the message can name the square; the other summaries are
    // compared as a whole after the rebuild.
    if (light != (c == Light) || dark != (c == Dark)) fault(clean, format("Occupancy bits <> color at: %d", sq));
  }
  {
    // Recomputed and compared, then put back as found.
    const uint64_t occupied[2] = {board.occupied[Light], board.occupied[Dark]};
    uint64_t kinds[8];
    std::memcpy(kinds, board.kindSquares, sizeof kinds);
    const uint64_t key = board.listKey;
    const int material[2] = {board.listMaterial[Light], board.listMaterial[Dark]};
    const int listed[2] = {board.allListed[Light], board.allListed[Dark]};
    // Overwrites the stored summaries, so they have to be saved before this call. Putting them
    // back keeps the audit from repairing what it reports: a second run finds the same fault.
    rebuildBoardSummaries(board);
    if (key != board.listKey || material[Light] != board.listMaterial[Light] ||
        material[Dark] != board.listMaterial[Dark])
      fault(clean, "List key or list material <> lists");
    if (listed[Light] != board.allListed[Light] || listed[Dark] != board.allListed[Dark])
      fault(clean, "All-listed flags <> lists");
    // Covers all eight entries, so a stray bit in the two beyond King counts as a fault too, since
    // the rebuild leaves those clear.
    if (std::memcmp(kinds, board.kindSquares, sizeof kinds) != 0) fault(clean, "Kind bits <> pieces");
    std::memcpy(board.kindSquares, kinds, sizeof kinds);
    board.allListed[Light] = listed[Light];
    board.allListed[Dark] = listed[Dark];
    board.occupied[Light] = occupied[Light];
    board.occupied[Dark] = occupied[Dark];
    board.listKey = key;
    board.listMaterial[Light] = material[Light];
    board.listMaterial[Dark] = material[Dark];
  }
  // List slots may point at square 64, and code that looks up their piece there relies on finding
  // Empty.
  if (board.piece[OffBoard] != Empty || board.color[OffBoard] != Empty)
    fault(clean, format("Piece or color at 64 Piece: %d Color: %d", board.piece[OffBoard], board.color[OffBoard]));
  return clean.clean;
}

}  // namespace

bool auditBoard(Board& board) { return runAudit(board, true); }

bool boardIsConsistent(Board& board) { return runAudit(board, false); }
