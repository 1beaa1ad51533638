// End-to-end tests of the real executable: start-up, protocol words, exit codes.
#include <gtest/gtest.h>

#include "kelvo_process.h"

TEST(FrontendEndToEnd, EndOfInputExitsCleanly) {
  KelvoProcess::Result r = KelvoProcess::runScript("", "[Main]\n", 10000);
  EXPECT_EQ(r.exitCode, 0);
}
