// Every text Kelvo writes to a console user or an xboard-protocol interface.
#pragma once

#include <string>

#include "engine/reporter.h"

// The engine's texts for the console dialogue and the xboard protocol.
class XboardReporter : public Reporter {
 public:
  std::string banner(const char* version) override;
  std::string protocolModeEntered() override;
  std::string farewell(int quitCode) override;
  std::string boardDiagram(const std::string& diagram) override;
  std::string illegalMove(IllegalMoveReason reason, Move attempted) override;
  std::string offerDraw() override;
  std::string hint(Move move) override;
  std::string bookQuery() override;
  std::string editCommandOutsideEdit(int messageType) override;
  std::string illegalPlacement() override;
  std::string illegalPosition() override;
  std::string emptyBoardRefused(const std::string& fen) override;
  std::string engineMove(int moveNumber, Move move) override;
  std::string gameEnd(GameEnd end) override;
  std::string resignCount(int count) override;
  std::string resign() override;
  std::string resignCountReset() override;
  std::string searchEndedIllegal() override;
  std::string statistics(const DecisionStatistics& figures) override;
  std::string thinking(const ThinkingLine& line) override;
  std::string status(const SearchStatus& status) override;
  // UCI lines: nothing in these modes.
  std::string pong(int number) override;
  // The console's own texts (nothing in protocol mode).
  std::string boardDisplaySet(bool on) override;
  std::string movePlayed(const MoveShown& shown) override;
  std::string gameSaved(const std::string& file, int plies) override;
  std::string gameLoaded(const std::string& file, int plies, int sideToMove) override;
  std::string gameFileRefused(GameFileProblem problem, const std::string& file, const std::string& detail) override;
};

XboardReporter& xboardReporter();

// Protocol mode: on once the reader has read "xboard" (the console keeps its
// texts until then). Read by both threads.
void setProtocolMode(bool on);
bool protocolMode();

// The reader's own texts.
// The answer to "protover 2", on a fresh line: the features, one line per
// option with the values of the settings file, then done.
void printFeatureLine();
void endPromptLine();        // after "xboard": a prompt left on the line is ended at once
void printHelp();  // the console's help; the original list in protocol mode
// The usage of a console command ("level", "time", "otim", "save", "load",
// "board") given without its arguments; false for any other word.
bool printUsage(const std::string& word);
void printPrompt(const std::string& prompt);
void printConsoleFarewell();  // after "quit" in console mode
void printUnknownCommand(const std::string& line);
void printLineTooLong(const std::string& line, int maxChars);
void printEngineStarted();
void printEngineNotStarted();
void printDebugFileFailed(const std::string& reason);  // standard error
