#include "protocol/xboard.h"

#include <atomic>
#include <cctype>
#include <cstdio>

#include "base/output.h"
#include "base/score.h"
#include "base/settings.h"
#include "engine/message.h"
#include "engine/options.h"
#include "protocol/printing.h"

namespace {

constexpr const char* ErrorText = "Error";
constexpr int MateScoreBase = 100000;   // the protocol's mate in N: 100000 + N, mated: -(100000 + N)

std::atomic<bool> inProtocolMode{false};

constexpr const char* FeatureLine =
    "feature draw=1 myname=\"Kelvo 1.22 R.T\""
    " time=1 variants=\"normal\" random=0 setboard=1 ping=1 analyze=1 "
    "pause=0 reuse=0 memory=1 smp=1\n";
constexpr const char* FeaturesDone = "feature done=1\n";

// An option as xboard's feature describes it: NAME -kind and the current value
// (a check as 1 or 0, a combo's current choice marked with *).
std::string xboardOption(const EngineOption& o) {
  std::string text = "feature option=\"" + o.name;
  switch (o.kind) {
    case OptionKind::Check: text += std::string(" -check ") + (o.value == "true" ? "1" : "0"); break;
    case OptionKind::Spin: text += format(" -spin %s %d %d", o.value.c_str(), o.min, o.max); break;
    case OptionKind::Combo:
      text += " -combo";
      for (size_t i = 0; i < o.choices.size(); ++i)
        text += (i > 0 ? " /// " : " ") + std::string(o.choices[i] == o.value ? "*" : "") + o.choices[i];
      break;
    case OptionKind::Button: text += " -button"; break;
    case OptionKind::String: text += " -string " + o.value; break;
  }
  return text + "\"\n";
}

// The console's help: every command with its arguments.
constexpr const char* ConsoleHelp =
    "Note: All commands are  upper or lower case\n"
    "Help - It produces this output of all legal commands\n"
    "Quit or Exit or Bye - Exits the program (Exit during analysis leaves the analysis)\n"
    "Moves: e2e4, e7e8q, or standard notation: Nf3, exd5, Nbd2, O-O, O-O-O, e8=Q (+ or # may follow)\n"
    "d - display board\n"
    "board on | board off - show the board and both clocks after every move\n"
    "new - new game, Kelvo plays black; go - Kelvo plays the side to move\n"
    "force - Kelvo stops playing; you enter the moves of both sides\n"
    "white | black - that side to move, Kelvo plays the other\n"
    "undo - take back one move; remove - take back two\n"
    "level MOVES MINUTES[:SECONDS] INCREMENT - time control (level 40 5 0, level 0 2 12)\n"
    "time CENTISECONDS | otim CENTISECONDS - set Kelvo's or your clock\n"
    "st SECONDS - time per move; sd DEPTH - depth limit (0: none)\n"
    "save FILE - write the game as PGN; load FILE - set the game to a PGN file's first game\n"
    "setboard FEN - set up a position; edit - edit the board (. leaves)\n"
    "hint - Kelvo's expected reply; bk - book; ? - move now; draw - offer a draw\n"
    "analyze - analyse the position; exit - leave the analysis\n"
    "post | nopost - thinking lines on or off; hard | easy - pondering on or off\n"
    "name NAME - your name in saved games; rating KELVO YOURS; random; ponder MOVE\n"
    "result 1-0|0-1|1/2-1/2|* [TEXT]; ping N; xboard; uci\n";

struct Usage {
  const char* word;
  const char* text;
};

constexpr Usage Usages[] = {
    {"level", "Usage: level MOVES MINUTES[:SECONDS] INCREMENT - MOVES per period (0: the whole game), "
              "INCREMENT seconds a move (level 40 5 0, level 0 2 12, level 0 0:30 0.5)\n"},
    {"time", "Usage: time CENTISECONDS - Kelvo's clock (the console keeps both clocks until one is given)\n"},
    {"otim", "Usage: otim CENTISECONDS - your clock (the console keeps both clocks until one is given)\n"},
    {"save", "Usage: save FILE - write the game as PGN\n"},
    {"load", "Usage: load FILE - set the game to the first game of a PGN file\n"},
    {"board", "Usage: board on | board off - show the board and both clocks after every move\n"},
};

// A clock as minutes and seconds ("4:58", "-0:03" once it has run out).
std::string clockText(int64_t centiseconds) {
  const int64_t seconds = (centiseconds < 0 ? -centiseconds : centiseconds) / 100;
  return format("%s%lld:%02lld", centiseconds < 0 ? "-" : "", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
}

constexpr const char* HelpTexts[] = {
    "Note: All commands are  upper or lower case\n",
    "Help - It produces this output of all legal commands\n",
    "Quit or Exit or Bye - Exits the program\n",
    "d - display board \nanalyze\nbk\nblack\ndraw\neasy\nedit\nexit\nforce\nfritz\ngo\nhard\nhint\n"
    "level\nname\nnew\nnopost\notim\nponder\npost\nrandom\nrating\nremove\ntime\nundo\nwhite\nxboard\n",
    "moves in format e2e4\n",
};

const char* const BelowThresholdLines[] = {
    "Kelvo score below resign threshold once\n",
    "Kelvo score below resign threshold twice\n",
    "Kelvo score below resign threshold three times\n",
};

// Resignation texts go out without the output lock.
std::string sayRaw(std::string text) {
  RawPrint(text);
  return text;
}

}  // namespace

std::string XboardReporter::banner(const char* version) { return say(format("\nKelvo V(%s) RT \n", version)); }

// The reader has already ended the prompt's line; this only ends a line still open.
std::string XboardReporter::protocolModeEntered() {
  ConsoleEndLine();
  return std::string();
}

std::string XboardReporter::farewell(int quitCode) {
  return say(format("Engine: Bye-bye %d ****************\n", quitCode));
}

std::string XboardReporter::boardDiagram(const std::string& diagram) { return say(diagram); }

std::string XboardReporter::illegalMove(IllegalMoveReason reason, Move attempted) {
  if (protocolMode()) {
    // The move as the interface wrote it (the reader lower-cases it).
    std::string text = moveToText(attempted);
    if (attempted.promote >= Knight && attempted.promote <= Queen)
      text += static_cast<char>(std::tolower(static_cast<unsigned char>(PieceLetters[attempted.promote])));
    return say("Illegal move: " + text + "\n");
  }
  return say(reason == IllegalMoveReason::NotGenerated
                 ? "Illegal Move: Could not find it in our generated move list\n"
                 : "Illegal Move: Could not make it\n");
}

std::string XboardReporter::offerDraw() { return say("offer draw\n"); }

std::string XboardReporter::hint(Move move) { return say("Hint: " + moveToProtocolText(move) + "\n"); }

std::string XboardReporter::bookQuery() {
  ConsolePrint("\tHey buster - play on and stop asking questions\n");
  return say("\tthis is not training program\n\n");
}

std::string XboardReporter::editCommandOutsideEdit(int messageType) {
  switch (messageType) {
    case EditToggleColour: return say("Error (Change Color Command not in Edit mode)\n");
    case EditClearBoard: return say("Error (Clear board Command not in Edit mode)\n");
    case LeaveEdit: return say("Error (Leave Edit mode Command not in Edit mode)\n");
    case EditPutPiece: return say("Error (Add Piece Command not in Edit mode)\n");
    case EditClearSquare: return say("Error (Clear Square Command not in Edit mode)\n");
    case EditCastle: return say("Error (Change Castle Rights Command not in Edit mode)\n");
    default: return say("Error (En Passant Command not in Edit mode)\n");
  }
}

std::string XboardReporter::illegalPlacement() { return say("Error (Illegal piece placement)\n"); }

std::string XboardReporter::illegalPosition() { return say("tellusererror Illegal position\n"); }

// pychess sends this board after "exit" to stop an analysis and shows every
// tellusererror as an error dialog, except one that names the empty board.
std::string XboardReporter::emptyBoardRefused(const std::string& fen) {
  if (!protocolMode()) return illegalPosition();
  return say("tellusererror Illegal position: " + fen + "\n");
}

std::string XboardReporter::engineMove(int moveNumber, Move move) {
  if (protocolMode()) return say("move " + moveToProtocolText(move) + "\n");
  return say(format("%d. ... ", moveNumber) + moveToProtocolText(move) + "\n");
}

std::string XboardReporter::gameEnd(GameEnd end) {
  switch (end) {
    case GameEnd::WhiteMates: return say("1-0 {White mates}\n");
    case GameEnd::BlackMates: return say("0-1 {Black mates}\n");
    case GameEnd::Stalemate: return say("1/2-1/2 {Stalemate}\n");
    default: return say("1/2-1/2 {Draw by repetition}\n");
  }
}

std::string XboardReporter::resignCount(int count) {
  if (count < 1 || count > 3) return std::string();
  return sayRaw(BelowThresholdLines[count - 1]);
}

std::string XboardReporter::resign() {
  std::string text = sayRaw("score below resign threshold four times\n");
  text += sayRaw("Kelvo decides it's time to call it a day!\n");
  text += sayRaw("Kelvo resigns\n");
  text += sayRaw("resign\n");
  return text;
}

std::string XboardReporter::resignCountReset() {
  std::string text = sayRaw("\nKelvo score above resign threshold\n");
  text += sayRaw("\resign counter reset\n");  // starts with a carriage return
  return text;
}

std::string XboardReporter::searchEndedIllegal() { return say("Error : search ended with illegal move!\n"); }

std::string XboardReporter::statistics(const DecisionStatistics& f) {
  const long long t = f.milliseconds;
  const long long evals = f.evaluations;
  const long long nodes = f.nodes;
  if (t != 0)
    return say(format("Score: %3.2f Evals/Nodes: %lld/%lld in %lld (%5.2f seconds) %6.2f Nodes/sec\n",
                      scoreInPawns(f.score), evals, nodes, t, t / 1000.0, nodes / (t / 1000.0)));
  return say(format("Score: %3.2f Evals/Nodes: %lld/%lld in %d (%5.2f seconds) \n", scoreInPawns(f.score), evals,
                    nodes, 0, 0.0));
}

std::string XboardReporter::thinking(const ThinkingLine& line) {
  const int mateIn = protocolMode() ? movesToMate(line.score) : 0;
  const double shown = mateIn > 0   ? MateScoreBase + mateIn
                       : mateIn < 0 ? -(MateScoreBase - mateIn)
                                    : scoreInCentipawns(line.score);
  std::string text = format(" %d %3.0f %d %lld ", line.depth, shown, line.centiseconds,
                            static_cast<long long>(line.nodes));
  if (line.showPonderMove) text += moveToProtocolText(line.ponderMove) + " ";
  for (int k = 0; k < line.pvLength; ++k) text += moveToProtocolText(line.pv[k].move) + " ";
  text += "\n";
  return sayThinking(text);
}

std::string XboardReporter::status(const SearchStatus& s) {
  return say(format("stat01: %d %lld %d %d %d\n", s.centiseconds, static_cast<long long>(s.nodes), s.depth,
                    s.movesLeft, s.moveCount));
}

std::string XboardReporter::pong(int number) { return say(format("pong %d\n", number)); }

std::string XboardReporter::boardDisplaySet(bool on) {
  if (protocolMode()) return std::string();
  return say(on ? "The board is shown after every move\n" : "The board is no longer shown after moves\n");
}

std::string XboardReporter::movePlayed(const MoveShown& shown) {
  if (protocolMode()) return std::string();
  return say(shown.diagram +
             format("Last move: %d%s %s\n", shown.moveNumber, shown.mover == Light ? "." : "...", shown.move.c_str()) +
             "Clocks: White " + clockText(shown.clocks[Light]) + "  Black " + clockText(shown.clocks[Dark]) + "\n");
}

std::string XboardReporter::gameSaved(const std::string& file, int plies) {
  if (protocolMode()) return std::string();
  return say(format("Game saved to %s (%d half-moves)\n", file.c_str(), plies));
}

std::string XboardReporter::gameLoaded(const std::string& file, int plies, int sideToMove) {
  if (protocolMode()) return std::string();
  return say(format("Game loaded from %s (%d half-moves), %s to move\n", file.c_str(), plies,
                    sideToMove == Light ? "White" : "Black"));
}

std::string XboardReporter::gameFileRefused(GameFileProblem problem, const std::string& file,
                                            const std::string& detail) {
  if (protocolMode()) return std::string();
  switch (problem) {
    case GameFileProblem::CannotRead: return say("Error (cannot read the game file): " + file + "\n");
    case GameFileProblem::CannotWrite: return say("Error (cannot write the game file): " + file + "\n");
    default: return say("Error (no PGN game: " + detail + "): " + file + "\n");
  }
}

XboardReporter& xboardReporter() {
  static XboardReporter reporter;
  return reporter;
}

void setProtocolMode(bool on) { inProtocolMode = on; }

bool protocolMode() { return inProtocolMode; }

void printFeatureLine() {
  std::string text = FeatureLine;
  for (const EngineOption& o : engineOptions(loadedSettings()))
    if (!o.xboardCommand) text += xboardOption(o);
  RawPrintLine(text + FeaturesDone);
}

void printHelp() {
  if (!protocolMode()) {
    ConsolePrint(ConsoleHelp);
    return;
  }
  for (const char* text : HelpTexts) ConsolePrint(text);
}

bool printUsage(const std::string& word) {
  for (const Usage& u : Usages) {
    if (word != u.word) continue;
    ConsolePrint(u.text);
    return true;
  }
  return false;
}

void endPromptLine() { ConsoleEndLine(); }

void printPrompt(const std::string& prompt) { ConsolePrint(format("%s ", prompt.c_str())); }

void printConsoleFarewell() { ConsolePrint("Thanks for playing - see you soon!\n\n"); }

void printUnknownCommand(const std::string& line) {
  if (protocolMode()) {
    ConsolePrint(format("%s (unknown command): %s\n", ErrorText, line.c_str()));
    return;
  }
  ConsolePrint(format("%s  (unknown command) : %s\n", ErrorText, line.c_str()));
}

void printLineTooLong(const std::string& line, int maxChars) {
  ConsolePrint(format("%s (Fatal - too much input - max is %d chars) : %s\n", ErrorText, maxChars, line.c_str()));
}

void printEngineStarted() { ConsolePrint("Engine started\n"); }

void printEngineNotStarted() { ConsolePrint("Engine could not be started\n"); }

void printDebugFileFailed(const std::string& reason) {
  std::fputs(("Fatal Error: Debug file initialization failed (" + reason + ")\n").c_str(), stderr);
}
