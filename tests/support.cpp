// Every test runs with the engine's reporter and search hooks installed, as
// the program has them.
#include "engine/engine.h"
#include "engine/reporter.h"
#include "protocol/xboard.h"

namespace {

const bool installed = [] {
  setReporter(&xboardReporter());
  installSearchHooks();
  return true;
}();

}  // namespace
