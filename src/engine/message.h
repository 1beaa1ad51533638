// Messages from the command reader to the engine thread, and the queue between them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

enum MessageType : int {
  PrintBoard = 1,
  XboardMode = 2,
  FritzMode = 3,
  NewGame = 4,
  Quit = 5,
  ToggleRandom = 6,
  Force = 7,
  SetWhite = 8,
  SetBlack = 9,
  Level = 10,
  Time = 11,
  Otim = 12,
  Go = 13,
  MoveNow = 14,
  DrawOffer = 15,
  Result = 16,
  Hint = 17,
  BookQuery = 18,
  Undo = 19,
  Remove = 20,
  PonderOn = 21,
  PonderOff = 22,
  PonderMove = 23,
  Post = 24,
  NoPost = 25,
  Analyze = 26,
  ExitAnalysis = 27,
  Statistics = 28,
  Name = 29,
  Rating = 30,
  EnterEdit = 31,
  EditToggleColour = 32,
  EditClearBoard = 33,
  LeaveEdit = 34,
  EditPutPiece = 35,
  EditClearSquare = 36,
  EditCastle = 37,
  EditEnPassant = 38,
  UserMove = 39,
  SetBoard = 40,
  UciMode = 41,
  UciNewGame = 42,
  UciIsReady = 43,
  UciPosition = 44,
  UciGo = 45,
  UciStop = 46,
  UciPonderHit = 47,
  UciSetOption = 48,
  Ping = 49,
  SetTimePerMove = 50,
  SetDepth = 51,
  SanMove = 52,       // console: a move in standard notation, as typed
  BoardDisplay = 53,  // console: the board after every move on (commandValue 1) or off
  SaveGame = 54,      // console: the game written as PGN to the file
  LoadGame = 55,      // console: the game set to a PGN file's first game
};

struct EngineMessage {
  explicit EngineMessage(int t = 0) : type(t) {}
  virtual ~EngineMessage() = default;

  int32_t type;
  int32_t levelMoves = 0;
  int32_t levelBase = 0;
  int32_t levelIncrement = 0;    // whole seconds...
  int32_t levelIncrementMs = 0;  // ...and the fraction of a second, in milliseconds
  int32_t clockValue = 0;
  int32_t resultCode = 0;
  std::string resultText;
  std::string nameText;
  int32_t rating1 = 0;
  int32_t rating2 = 0;
  int32_t editSquare = 0;
  int32_t pieceKind = 0;
  int32_t fromSquare = 0;
  int32_t toSquare = 0;
  int32_t promote = -1;
  int32_t castleCode = 0;
  std::string fenText;  // SetBoard
  int32_t commandValue = 0;  // Ping's number, SetTimePerMove's centiseconds, SetDepth's plies
  std::string argumentText;  // SanMove's move, SaveGame's and LoadGame's file name
  int64_t postedAt = 0;      // milliseconds (elapsedMs) when it was queued
};

// First-in first-out list of messages; every operation holds the queue lock.
class CommandQueue {
 public:
  void postMessage(EngineMessage* message);
  EngineMessage* takeMessage();  // nullptr when empty; the caller owns the message
  // When the message taken last was queued (milliseconds, elapsedMs); 0 before any.
  int64_t lastTakenPostedAt();
  int pendingCount();

  // Blocks the engine thread until a message is queued (idle without spinning).
  void waitForMessage();
  // Blocks until the queue is empty (shutdown).
  void waitUntilEmpty();

  // The search's poll: holds the lock while the head message is looked at and handled.
  std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }
  EngineMessage* peekMessage(const std::unique_lock<std::mutex>& held);
  void removeHead(const std::unique_lock<std::mutex>& held);  // deletes it

  void clear();

 private:
  std::mutex mutex_;  // the queue lock
  std::condition_variable posted_;
  std::condition_variable emptied_;
  std::deque<EngineMessage*> messages_;
  int64_t lastTakenPostedAt_ = 0;
};

extern CommandQueue commandQueue;

inline void postMessage(EngineMessage* message) { commandQueue.postMessage(message); }
