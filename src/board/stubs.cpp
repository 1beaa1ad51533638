// Placeholder definitions until the board lands; replaced by the real units.
#include "board/board.h"
Board board;
const int Mailbox120[120] = {};
const int SquareTo120[64] = {};
const int StepOffsets[6][8] = {};
const int StepCount[6] = {};
const bool SlidingKind[6] = {};
const int CastleMask[64] = {};
void resetBoard() {}
void generateMoves(ScoredMove*, int&) {}
void generateCaptures(ScoredMove*, int&) {}
bool makeMove(Move, UndoRecord&) { return false; }
void takeBack(Move, const UndoRecord&) {}
bool inCheck(int) { return false; }
bool isAttacked(int, int) { return false; }
std::string moveToText(Move) { return "a1a1"; }
std::string moveToProtocolText(Move) { return "a1a1"; }
int squareFromText(const char*) { return 0; }
bool isFileLetter(const std::string&) { return false; }
bool isRankDigit(const std::string&) { return false; }
int pieceFromLetter(const std::string&) { return -1; }
bool parseMoveText(int, const std::string&) { return false; }
void displayBoard() {}
bool auditBoard() { return true; }
void clearBoard() {}
void clearSquare(int) {}
bool putPiece(int, int, int) { return false; }
void changeCastleRight(int) {}
void rebuildPieceAr() {}
void recordGameMove(Move) {}
void popGameMove() {}
bool samePosition(const PositionRecord&) { return false; }
bool inRepeatList() { return false; }
bool loadFen(const std::string&, int*) { return false; }
std::string boardToFen() { return ""; }
uint64_t perft(int) { return 0; }
