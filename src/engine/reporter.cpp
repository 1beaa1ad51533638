#include "engine/reporter.h"

#include <atomic>

namespace {

// Says nothing: the reporter until one is installed.
class SilentReporter : public Reporter {
 public:
  std::string banner(const char*) override { return {}; }
  std::string protocolModeEntered() override { return {}; }
  std::string farewell(int) override { return {}; }
  std::string boardDiagram(const std::string&) override { return {}; }
  std::string illegalMove(IllegalMoveReason, Move) override { return {}; }
  std::string offerDraw() override { return {}; }
  std::string hint(Move) override { return {}; }
  std::string bookQuery() override { return {}; }
  std::string editCommandOutsideEdit(int) override { return {}; }
  std::string illegalPlacement() override { return {}; }
  std::string illegalPosition() override { return {}; }
  std::string engineMove(int, Move) override { return {}; }
  std::string gameEnd(GameEnd) override { return {}; }
  std::string resignCount(int) override { return {}; }
  std::string resign() override { return {}; }
  std::string resignCountReset() override { return {}; }
  std::string searchEndedIllegal() override { return {}; }
  std::string statistics(const DecisionStatistics&) override { return {}; }
  std::string thinking(const ThinkingLine&) override { return {}; }
  std::string status(const SearchStatus&) override { return {}; }
  std::string ready() override { return {}; }
  std::string bestMove(Move, Move, bool) override { return {}; }
  std::string refused(Refusal, const std::string&) override { return {}; }
};

SilentReporter silent;
std::atomic<Reporter*> current{&silent};

}  // namespace

void setReporter(Reporter* reporter) { current = reporter ? reporter : &silent; }

Reporter& report() { return *current.load(); }
