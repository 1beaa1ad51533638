// A position with its square arrays and piece lists, and the game record with
// its repetition list and move text. Every operation works on the board it is
// given: the game's own, or a search's copy of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Squares: 0 = a8 ... 7 = h8, 8 = a7 ... 56 = a1 ... 63 = h1.
constexpr int OffBoard = 64;
constexpr int fileOf(int sq) { return sq & 7; }
constexpr int rowOf(int sq) { return sq >> 3; }

enum Colour : int { Light = 0, Dark = 1 };
enum PieceKind : int { Pawn = 0, Knight = 1, Bishop = 2, Rook = 3, Queen = 4, King = 5 };
constexpr int Empty = 6;  // colour and kind of an empty square

constexpr const char* PieceLetters = "PNBRQK";

// Move bits (byte 3 of a move).
enum MoveBits : uint8_t {
  Capture = 1,
  Castle = 2,
  EnPassant = 4,
  DoublePush = 8,
  PawnMove = 16,
  Promotion = 32,
};
constexpr uint8_t IrreversibleBits = Capture | EnPassant | DoublePush | PawnMove | Promotion;  // 61
constexpr uint8_t NoPromotion = 255;
// The from-square of "no move".
constexpr uint8_t NoMoveSquare = 255;

// A move is four bytes, lowest first: from, to, promote (kind 1..4 or
// NoPromotion), bits.
struct Move {
  uint8_t from = 0;
  uint8_t to = 0;
  uint8_t promote = 0;
  uint8_t bits = 0;

  // No move: from-square NoMoveSquare, the other bytes 0.
  static constexpr Move none() { return Move{NoMoveSquare, 0, 0, 0}; }
  constexpr bool isNone() const { return from == NoMoveSquare; }

  uint32_t raw() const {
    uint32_t v;
    std::memcpy(&v, this, sizeof v);
    return v;
  }
  bool operator==(const Move& o) const { return raw() == o.raw(); }
};
static_assert(sizeof(Move) == 4);

struct ScoredMove {
  Move move;
  int32_t score;
};

// Room for every pseudo-legal move of any position with at most 16 pieces a side
// (fifteen queens and a king give 413; promotions and castling stay below that).
constexpr int MaxMovesPerPosition = 512;

struct UndoRecord {
  Move move;
  int capturedKind;
  int castleRights;
  int enPassantSquare;
  int fiftyCounter;
  int capturedPosition;
  uint64_t listKey;
  int listMaterial[2];
  uint64_t occupied[2];
};

// The scalar state of a position: list ranges, side, castling, en passant
// and the fifty-move counter. Copied in one assignment.
struct PositionScalars {
  int lightBegin;
  int darkBegin;
  int rangeEnd;
  int sideToMove;
  int castleRights;
  int enPassantSquare;
  int fiftyCounter;
};

// Everything make and take back touch: the square arrays, the piece lists and
// the scalars. No padding, so two copies compare bytewise.
struct Position : PositionScalars {
  int color[65];
  int piece[65];
  int PieceAr[32];
  int PieceArIndex[65];
  // Summaries of the squares and lists, kept by make and take back and
  // rebuilt by rebuildBoardSummaries after every other change:
  // squares 0..63 holding a piece of each colour, a bit each (bit sq), for
  // the line scans of generation;
  uint64_t occupied[2];
  // the squares 0..63 holding each kind, either colour (by PieceKind; the
  // entries from Empty on stay clear), for the attack tests;
  uint64_t kindSquares[8];
  // the key of the listed pieces (board/listkey.h) and the piece material,
  // knights to queens, of each colour's list, for the evaluation table.
  uint64_t listKey;
  int listMaterial[2];
  // Per colour: every piece of the colour on the squares is listed in its
  // range and every listed entry is one of them (1), or not (0, edited boards
  // with a second king). Attack tests then read the squares instead of the list.
  int allListed[2];

  bool operator==(const Position& o) const { return std::memcmp(this, &o, sizeof(Position)) == 0; }
};
static_assert(sizeof(Position) ==
                  sizeof(PositionScalars) + (65 + 65 + 32 + 65 + 2 + 2) * sizeof(int) + 11 * sizeof(uint64_t),
              "Position has no padding");

// Snapshot of a position kept in the game record and the repetition list:
// the lists and scalars to restore it, and what makes two positions the same
// one for a repetition (the pieces by square, whatever their list order; the
// castling rights that can still be used; an en passant square only where a
// pawn can capture onto it).
struct PositionRecord : PositionScalars {
  int moveBits;
  int squares[32];
  int kinds[32];
  uint64_t occupied[2];
  uint64_t kindSquares[6];
  int enPassantTarget;
};


// Plies a game may hold: far beyond any game played under the fifty-move
// rule. A position can enter the repetition list at most once per ply.
constexpr int GameRecordSize = 4096;
constexpr int RepeatListSize = GameRecordSize;

struct Board : Position {
  // A capture of a king left off its list (a second king of one colour placed
  // in edit mode) takes its list slot from the listed king, and the take-back
  // gives the slot to the captured square: the position after the round trip
  // differs, so a caller's check state may be out of date. From the first such
  // capture on this board (or the board it was copied from), every make takes
  // the full test, until resetBoard or clearBoard (and so loadFen) sets up a
  // new position. Kept beside the position, which make reads with it.
  bool roundTripsExact = true;
  PositionRecord GameRecord[GameRecordSize];
  int gameRecordCount;
  PositionRecord RepeatList[RepeatListSize];
  int repeatListCount;
  // The game's moves from the initial position, four characters each (the
  // opening book follows it).
  std::string gameMoveText;
};

// Copies the position, the used part of the game record and repetition list,
// the move text and the round-trip flag: all a search or a caller reads.
void copyBoard(Board& to, const Board& from);

// Ordering scores of quiet moves by from and to square, kept by the search.
using HistoryTable = int[64][64];

// Direction tables.
extern const int Mailbox120[120];
extern const int SquareTo120[64];
extern const int StepOffsets[6][8];
extern const int StepCount[6];
extern const bool SlidingKind[6];
extern const int CastleMask[64];

// One step from square sq along a mailbox offset; -1 off the board.
inline int stepFrom(int sq, int offset) { return Mailbox120[SquareTo120[sq] + offset]; }

// Position.
void resetBoard(Board& board);
// The castling right bits (1, 2, 4, 8) whose King and Rook stand on their home
// squares: the only ones that can ever be used.
int castlingRightsInPlace(const Board& board);
// Sets the occupancy and kind bits from the square arrays, and the list key
// and list material from the lists.
void rebuildBoardSummaries(Board& board);

// Move generation: appends at list[count], advancing count. The caller gives
// room for MaxMovesPerPosition entries from list[count] (the capture
// generator may write the entry after its last one).
// Quiet moves are scored from the history table (all zero when none is given).
void generateMoves(const Board& board, ScoredMove* list, int& count, const HistoryTable* history = nullptr);
void generateCaptures(const Board& board, ScoredMove* list, int& count);

// The first generated move of the position joining the squares; with promote
// other than AnyPromotion, the one with that promotion field (NoPromotion for
// a plain move). False when there is none.
constexpr int AnyPromotion = -1;
bool findMove(const Board& board, int from, int to, int promote, Move& found);
// The same for coordinate text ("e2e4", "e7e8n"; four characters take the first).
bool findMove(const Board& board, const std::string& text, Move& found);
// True when m is a generated move of the position (same four bytes) that does
// not leave the mover's King in check.
bool isLegalMove(Board& board, Move m);
// The first generated move that is legal; false when the position has none.
bool firstLegalMove(Board& board, Move& legal);
// The legal moves in generation order, written to out (room for
// MaxMovesPerPosition); their count.
int legalMoves(Board& board, Move* out);

// Make and take back.
bool makeMove(Board& board, Move move, UndoRecord& undo);
// As makeMove, for a caller that knows whether the mover is in check now
// (inCheck of the side to move, on this very position): a mover not in
// check gets the cheaper test of the line its origin opens. Same answers.
bool makeMove(Board& board, Move move, UndoRecord& undo, bool moverInCheck);
// True until the first make whose take-back cannot restore the position (the
// capture of a second King of one colour, left off its list by an edit).
bool makeTakeBackRestores(const Board& board);
void takeBack(Board& board, Move move, const UndoRecord& undo);
// For a side to move in check, what can answer it: others, the squares a
// move of a piece other than the King must reach (the checking piece and the
// squares between it and the King; none in a double check), and kingSteps,
// the squares the King may step to (not those an enemy pawn, knight or king
// attacks, nor the one behind it on a checking line). A move reaching none of
// them is illegal (en passant aside), and so is castling. Every square when
// the board cannot tell (edited boards whose lists miss pieces) or finds no
// check.
struct CheckAnswers {
  int king = -1;  // the square of the mover's King, as listed
  uint64_t others = ~uint64_t{0};
  uint64_t kingSteps = ~uint64_t{0};
  // False for a move that certainly leaves the King in check.
  bool mayAnswer(Move m) const {
    return m.from == king ? !(m.bits & Castle) && (kingSteps >> m.to & 1)
                          : (m.bits & EnPassant) || (others >> m.to & 1);
  }
};
CheckAnswers checkAnswers(const Board& board);
bool inCheck(const Board& board, int side);
bool isAttacked(const Board& board, int square, int bySide);

// Notation.
std::string moveToText(Move move);           // "e2e4" (four characters)
std::string moveToProtocolText(Move move);   // "e7e8q" for promotions, else as moveToText
int squareFromText(const char* text);        // two characters, unchecked
std::string squareText(int square);          // "e4"
bool isFileLetter(const std::string& text);
bool isRankDigit(const std::string& text);
int pieceFromLetter(const std::string& text);
// A coordinate move of four or five characters (promotion letter n, b, r or q):
// its squares and promotion kind (-1 without a letter). False for anything else.
bool parseMoveText(const std::string& token, int& from, int& to, int& promote);

// Display and audit.
std::string displayBoard(Board& board);  // the diagram and the audit verdict line
std::string boardDiagram(const Board& board);  // the diagram alone
bool auditBoard(Board& board);  // logs each fault found; true when clean
bool boardIsConsistent(Board& board);  // the same checks, silent

// Editing.
void clearBoard(Board& board);
void clearSquare(Board& board, int square);
// Refuses (returns false, board unchanged) a pawn on the first or last rank.
bool putPiece(Board& board, int kind, int square, int colour);
void changeCastleRight(Board& board, int code);
void rebuildPieceAr(Board& board);

// Game record and repetition. A full record takes no more moves: the callers
// ask gameRecordFull before making a game move and refuse it when full.
bool gameRecordFull(const Board& board);
// Starts the record afresh with the position on the board as its only entry
// (the initial, a set-up or an edited position); the move text is emptied.
void startGameRecord(Board& board);
void recordGameMove(Board& board, Move move);
void popGameMove(Board& board);
// Sets the board's position to a recorded one; the record itself is left as it is.
void loadRecordedPosition(Board& board, const PositionRecord& record);
bool samePosition(const Board& board, const PositionRecord& record);
bool inRepeatList(const Board& board);

// FEN: loads a position through the edit operations. Returns false and leaves
// the board unchanged when the text does not parse or the position is impossible.
// On success the game record holds the new position as its only entry.
bool loadFen(Board& board, const std::string& fen, int* fullMoveNumber = nullptr);
std::string boardToFen(const Board& board);  // full-move field 1
std::string boardToFen(const Board& board, int fullMoveNumber);

// Leaf-node count of the legal move tree to the given depth.
uint64_t perft(Board& board, int depth);

// The first fault a checked walk met: a board that differs after a take-back
// from the one before the make, or a failed audit.
struct PerftFault {
  bool found = false;
  bool afterMake = false;  // the audit failed right after the make
  Move move{};
};
// As perft, comparing the whole position after every make and take-back.
uint64_t perftChecked(Board& board, int depth, PerftFault& fault);
