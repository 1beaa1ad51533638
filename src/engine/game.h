// The game the engine thread plays: its modes, clocks, limits, the opponent
// and the board. Written and read on the engine thread only; the switches the
// search reads (PostMode, Pondering, ...) are the SearchThread's.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "board/board.h"
#include "search/modern.h"
#include "search/search.h"

// The clocks of a console game: a person sends no "time" or "otim", so the
// engine keeps both clocks itself until an interface does (engine.h's console
// clock calls). Default: five minutes a side, no increment.
struct ConsoleClocks {
  static constexpr int64_t DefaultBaseSeconds = 300;

  bool kept = true;
  int levelMoves = 0;
  int64_t baseSeconds = DefaultBaseSeconds;
  int64_t incrementMs = 0;
  int64_t clocks[2] = {DefaultBaseSeconds * 100, DefaultBaseSeconds * 100};  // centiseconds
  int running = Light;        // the side whose clock runs
  int64_t runningSince = 0;  // milliseconds
};

struct Game {
  Game();

  // The one way a move enters the game, once made on the board: the mover's
  // console clock, the move number and the analysis flag; with claim, a
  // repetition claim when the position now stands for the third time (the
  // game ends); then the record.
  void moveMade(Move m, bool claim);
  // The expected reply enters the game for a ponder search: made and recorded
  // (uncounted); false when it cannot be made.
  bool ponderReplyMade(Move reply);
  // The opponent played the pondered reply: counted as moveMade counts a move.
  void ponderedReplyPlayed(int mover);
  // The opponent played something else (or a command ended pondering): the
  // reply is taken back, and no new ponder search starts before the engine moves.
  void ponderReplyTakenBack();
  // Loads a FEN as the game's position (setboard, UCI position); false and the
  // position unchanged when it does not load.
  bool loadPosition(const std::string& fen);
  // The board holds a new position (set up or loaded): its full-move number,
  // and a game that starts afresh from it (no searched score, no book line).
  void positionSetUp(int fullMoveNumber);
  // The book's move in the game position, legal there; false when out of book
  // or the book is switched off (OwnBook).
  bool bookMove(Move& move);
  // Checks the position on the board, after edit mode or a change of the side
  // to move: an impossible one is refused (nothing is played or searched on
  // it); a possible one whose record is empty, as edit mode leaves it, becomes
  // the record's first entry, so that take-backs return to it and it counts
  // for repetitions. A record already kept takes the side to move into its
  // last entry. False when refused.
  bool checkPosition();
  // Takes back moves game moves ("undo" one, "remove" two).
  void takeBack(int moves);
  // A new game: the initial position, the engine on black, no level, no
  // clocks, no limits, no opponent (the console clocks restart apart, after
  // the timing run).
  void newGame();
  // "level": moves per period, the base (seconds) and the increment
  // (milliseconds); the console clocks, while kept, start afresh on it.
  void setLevel(int moves, int64_t baseSeconds, int64_t incrementMs);
  // The interface's clocks (centiseconds): from the first, only they count.
  void setEngineClock(int centiseconds);
  void setOpponentClock(int centiseconds);

  // The position the game has reached, with its record.
  Board board;

  bool EngineActive = true;
  int EngineSide = Dark;
  int MoveNumber = 1;
  bool RandomMode = false;
  bool PonderEnabled = false;
  bool PonderBlocked = false;
  bool AnalysisMode = false;
  bool AnalysisDone = false;
  bool EditMode = false;
  int EditColour = Light;
  // The level and the interface's clocks (moveNumber unused here: MoveNumber counts).
  TimeControl clock{0, 0, 0, 0, 0, 1, 0};
  ConsoleClocks console;
  static constexpr int DefaultRating = 1000;
  int EngineRating = DefaultRating;
  int OpponentRating = DefaultRating;
  std::string OpponentName;
  // Consecutive engine moves scored below the resign threshold (0..4); lives for the run.
  int ResignCounter = 0;
  // The side the engine played when analysis began; "exit" gives it back.
  int SideBeforeAnalysis = Dark;
  // Edit mode was left with an impossible position: nothing is searched or
  // played until a new position (new, setboard, a valid edit).
  bool PositionRefused = false;
  // The score of the engine's latest search of its own move, from its point of
  // view, while the game it belongs to goes on (cleared by new, setboard, edit,
  // undo and remove). A draw offer is judged by it.
  bool SearchedScoreKnown = false;
  int SearchedScore = 0;
  // Fixed time per move in centiseconds ("st"); 0: the level and the clocks decide.
  int TimePerMove = 0;
  // Iteration limit ("sd", "go depth" sets its own); 0: none.
  int DepthLimit = 0;
  // The strength limit's choice among near-best lines: seeded at every new game.
  std::mt19937 strengthChoice{1};

 private:
  void countMove(int mover);
  bool positionIsPossible() const;
};

// The engine thread's game.
extern Game game;
// The engine's search, run on the engine thread; it searches a copy of the board.
extern SearchThread searchThread;
// The modern search's table and helper threads, used when Style is Modern.
extern ModernSearch modernSearch;
