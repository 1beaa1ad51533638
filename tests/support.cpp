// Every test runs with the engine's reporter and search hooks installed, as
// the program has them (once the engine's objects exist: before the first test).
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/reporter.h"
#include "protocol/xboard.h"

namespace {

class EngineHooks : public ::testing::Environment {
 public:
  void SetUp() override {
    setReporter(&xboardReporter());
    installSearchHooks();
  }
};

::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new EngineHooks);

}  // namespace
