// End-to-end tests of the real executable: start-up, protocol words, shutdown
// and exit codes, the debug file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "kelvo_process.h"
#include "support.h"

namespace {

// Milliseconds, as the log-polling loop further down shows: it adds 10 for every sleep of 10 *
// 1000 microseconds and compares the sum with this limit.
constexpr int Timeout = 10000;
// The prompt ends in two blanks and no line end, so the tests wait for this text and not for a
// finished line.
const char* const Prompt = "Kelvo >  ";
const char* const Farewell = "Thanks for playing - see you soon!\n\n";
// The relative file name ends up in the process's own directory, the one dir() returns; the
// failure test below expects the full path built that way.
const std::string LoggedIni = "[Main]\nDebugFile=kelvo.log\n";

using testsupport::count;

TEST(FrontendEndToEnd, ConsoleStartPromptAndFarewell) {
  KelvoProcess k(LoggedIni);
  ASSERT_TRUE(k.readUntil(Prompt, Timeout)) << k.output();
  EXPECT_NE(k.output().find("Engine started\n"), std::string::npos) << k.output();
  k.send("help");
  // This is the tail of the help answer. Waiting for it means the answer is complete before "quit"
  // is sent.
  ASSERT_TRUE(k.readUntil("; xboard; uci\n", Timeout)) << k.output();
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
  const std::string& out = k.output();
  // The farewell comes after the last prompt (the engine thread may still add its own last line).
  ASSERT_NE(out.find(Farewell), std::string::npos) << out;
  EXPECT_GT(out.find(Farewell), out.rfind(Prompt)) << out;
  // One prompt at the start and one after the help answer; "quit" must not bring a third.
  EXPECT_EQ(count(out, Prompt), 2u) << out;
  const std::string log = k.debugLog();
  EXPECT_NE(log.find("   Main-in: help \n"), std::string::npos) << log;
  EXPECT_NE(log.find("  Main-out: Put QUIT in command queue \n"), std::string::npos) << log;
  EXPECT_NE(log.find("  Main-out: Command queue clean, closing debug file \n"), std::string::npos) << log;
}

TEST(FrontendEndToEnd, EngineBanner) {
  KelvoProcess k("");
  EXPECT_TRUE(k.readUntil("\nKelvo V(1.21) RT \n", Timeout)) << k.output();
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
}

TEST(FrontendEndToEnd, ProtocolModeHasNoPromptAndNoFarewell) {
  KelvoProcess k("");
  ASSERT_TRUE(k.readUntil(Prompt, Timeout)) << k.output();
  k.send("xboard");
  k.send("protover 2");
  ASSERT_TRUE(k.readUntil("done=1\n", Timeout)) << k.output();
  k.send("accepted draw");
  k.send("bogus");
  // Lines are handled in order, so the reply to "bogus" shows that "accepted draw" has been dealt
  // with before the output is examined.
  ASSERT_TRUE(k.readUntil("Error (unknown command): bogus\n", Timeout)) << k.output();
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
  const std::string& out = k.output();
  // The one prompt is the start-up prompt that was written before "xboard" arrived; protocol mode
  // must add none.
  EXPECT_EQ(count(out, Prompt), 1u) << out;
  EXPECT_EQ(out.find("Thanks for playing"), std::string::npos) << out;
  // The interface reads the feature line only at the start of a line, also after the prompt.
  EXPECT_NE(out.find("\nfeature draw=1 myname=\"Kelvo 1.22 R.T\" time=1 variants=\"normal\" random=0 setboard=1 "
                     "ping=1 analyze=1 pause=0 reuse=0 memory=1 smp=1\nfeature option="),
            std::string::npos)
      << out;
}

// Neither script contains "quit" followed by more input. The first just stops after "new", yet it
// must exit with 0 and log the same clean queue message as a typed "quit".
TEST(FrontendEndToEnd, EndOfInputEndsAsQuit) {
  KelvoProcess::Result r = KelvoProcess::runScript("xboard\nnew\n", LoggedIni, Timeout);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << r.out;
  EXPECT_NE(r.log.find("Main-out: Command queue clean"), std::string::npos) << r.log;
  // A last line without its line end is still read.
  r = KelvoProcess::runScript("xboard\r\nbye", "", Timeout);
  // End of input gives 0 by itself, so this code does not prove that "bye" was read. The next
  // check adds that neither the "\r" after "xboard" nor the unfinished last line led to an unknown
  // command.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << r.out;
}

// The 253 characters plus "\r\n" must pass as an ordinary unknown command, so the line end does
// not count towards the limit. The line of 254 stops the program with code 2 before the "quit"
// behind it is reached.
TEST(FrontendEndToEnd, OverLongLineEndsWithCodeTwo) {
  const std::string longest(253, 'z');
  const std::string tooLong(254, 'y');
  KelvoProcess::Result r =
      KelvoProcess::runScript("xboard\n" + longest + "\r\n" + tooLong + "\nquit\n", LoggedIni, Timeout);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("Error (unknown command): " + longest + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error (Fatal - too much input - max is 253 chars) : " + tooLong + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.log.find("Put QUIT"), std::string::npos) << r.log;  // no shutdown sequence
}

TEST(FrontendEndToEnd, DebugFileFallsBackToSecondName) {
  // The last argument holds back the launch until start(), which leaves time to prepare the
  // directory first.
  KelvoProcess k(LoggedIni, "", false);
  // A directory with the log's name cannot be opened for writing, which forces the fallback: the
  // same name with "2" appended.
  ASSERT_EQ(::mkdir((k.dir() + "/kelvo.log").c_str(), 0755), 0);
  ASSERT_TRUE(k.start());
  k.send("xboard");
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
  EXPECT_NE(k.debugLog("kelvo.log2").find("   Main-in: xboard \n"), std::string::npos);
}

TEST(FrontendEndToEnd, DebugFileFailureEndsWithCodeFour) {
  KelvoProcess k("[Main]\nDebugFile=missing/dir/kelvo.log\n");
  k.send("xboard");
  // No "quit" is sent, so the process has to end by itself. The checks below place the failure
  // after "Engine started" and before the first prompt.
  EXPECT_EQ(k.waitExit(Timeout), 4);
  EXPECT_NE(k.output().find("Engine started\n"), std::string::npos) << k.output();
  EXPECT_EQ(k.output().find(Prompt), std::string::npos) << k.output();
  // The missing parent directory defeats both the configured name and its fallback, so the message
  // must list both paths, each with its own system error text.
  const std::string name = k.dir() + "/missing/dir/kelvo.log";
  EXPECT_EQ(k.errorOutput(), "Fatal Error: Debug file initialization failed (" + name +
                                 ": No such file or directory; " + name + "2: No such file or directory)\n");
}

// Interfaces may send quit and SIGTERM at once: every line logged so far is in the file.
TEST(FrontendEndToEnd, DebugLogSurvivesATerminationAfterQuit) {
  KelvoProcess k("[Main]\nDebugFile=kelvo.log\n");
  k.send("xboard");
  k.send("new");
  // After "new" the engine answers this move itself, which gives the loop below a log entry to
  // wait for.
  k.send("e2e4");
  // Each entry is in the file as soon as it is logged: the engine's move shows there at once.
  for (int waited = 0; k.debugLog().find("Engine move applied") == std::string::npos; waited += 10) {
    ASSERT_LT(waited, Timeout) << k.debugLog();
    ::usleep(10 * 1000);
  }
  k.send("quit");
  ::usleep(50 * 1000);
  ::kill(k.pid(), SIGTERM);
  // The exit code is left unchecked because "quit" and the signal race: the process may end either
  // way.
  k.waitExit(Timeout);
  const std::string log = k.debugLog();
  EXPECT_NE(log.find("   Main-in: e2e4 \n"), std::string::npos) << log;
  EXPECT_NE(log.find("   Main-in: quit \n"), std::string::npos) << log;
}

TEST(FrontendEndToEnd, QuitDuringASearchEndsCleanly) {
  KelvoProcess k("");
  k.send("xboard");
  k.send("post");
  k.send("analyze");
  // The pause gives the analysis time to get going, so that "quit" arrives in the middle of a
  // search and not ahead of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0) << k.output();
}

TEST(FrontendEndToEnd, InterruptSignalIsIgnored) {
  KelvoProcess k("");
  // Waiting for the prompt puts the signal after start-up. SIGINT ends a process by default, so
  // one sent too early could kill it before it had arranged to ignore the signal.
  ASSERT_TRUE(k.readUntil(Prompt, Timeout)) << k.output();
  ::kill(k.pid(), SIGINT);
  k.send("xboard");
  k.send("protover 2");
  // A complete feature reply after the signal shows that the process not only survived but still
  // reads its input.
  EXPECT_TRUE(k.readUntil("done=1\n", Timeout)) << k.output();
  k.send("quit");
  EXPECT_EQ(k.waitExit(Timeout), 0);
}

}  // namespace
