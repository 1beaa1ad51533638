// Settings file, debug log and the command queue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "engine/message.h"
#include "base/ini.h"
#include "base/output.h"
#include "frontend/reader.h"
#include "base/settings.h"

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch directory standing in for the executable's; the global settings are
// restored afterwards, since the rest of the engine reads them.
class FrontendSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = settings;
    savedLog_ = redirectDebugLog(nullptr);
    char pattern[] = "/tmp/kelvo_settings_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    settings.exeDir = dir_ + "/";
    settings.exeBase = "kelvo";
  }
  void TearDown() override {
    closeDebugLog();
    redirectDebugLog(savedLog_);
    settings = saved_;
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  bool load(const std::string& iniText) {
    std::ofstream(dir_ + "/kelvo.ini") << iniText;
    return loadSettings(dir_ + "/kelvo.ini");
  }

  std::string dir_;
  Settings saved_;
  std::FILE* savedLog_ = nullptr;
};

TEST_F(FrontendSettings, MissingFileGivesDefaults) {
  settings.NormalizeS = 3;  // stale values are overwritten by the defaults
  settings.exclude[2] = "Think";
  EXPECT_TRUE(loadSettings(dir_ + "/absent.ini"));
  EXPECT_FALSE(debugLogOn());
  EXPECT_EQ(settings.bookPath, dir_ + "/kelvo.book");
  EXPECT_EQ(settings.NormalizeS, 10);
  EXPECT_EQ(settings.RandomFactorS, 9);
  EXPECT_EQ(settings.PosKingFactorS, 8);
  EXPECT_EQ(settings.CastlesFactorS, 10);
  EXPECT_EQ(settings.SoloQueenFactorS, 10);
  EXPECT_EQ(settings.OpeningCount, 7);
  EXPECT_EQ(settings.EarlyEndingCount, 20480);
  EXPECT_EQ(settings.LateEndingCount, 12288);
  EXPECT_EQ(settings.NullDepthStart, 0);
  EXPECT_EQ(settings.NullDepthEnd, 3);
  EXPECT_EQ(settings.FastEvalDepth, -4);
  EXPECT_EQ(settings.MediumEvalDepth, -2);
  EXPECT_EQ(settings.QSkipMargin, 512);
  EXPECT_EQ(settings.AspirationWindow, 1024);
  for (const std::string& e : settings.exclude) EXPECT_EQ(e, "");
  EXPECT_EQ(settings.prompt, "Kelvo > ");
}

TEST_F(FrontendSettings, ShippedFileHoldsTheDefaults) {
  Settings defaults;
  std::filesystem::copy_file(std::string(KELVO_SOURCE_DIR) + "/kelvo.ini", dir_ + "/kelvo.ini");
  EXPECT_TRUE(loadSettings(dir_ + "/kelvo.ini"));
  EXPECT_FALSE(debugLogOn());
  EXPECT_EQ(settings.bookPath, dir_ + "/kelvo.book");
  EXPECT_EQ(settings.CastlesFactorS, defaults.CastlesFactorS);
  EXPECT_EQ(settings.RandomFactorS, defaults.RandomFactorS);
  EXPECT_EQ(settings.EarlyEndingCount, defaults.EarlyEndingCount);
  EXPECT_EQ(settings.FastEvalDepth, defaults.FastEvalDepth);
  EXPECT_EQ(settings.AspirationWindow, defaults.AspirationWindow);
}

TEST_F(FrontendSettings, OverridesCommentsAndBlanks) {
  EXPECT_TRUE(load(
      "; comment\n"
      "# another = 5\n"
      "NormalizeS=1\n"  // outside any section: ignored
      "[Engine]\n"
      "NormalizeS=7\n"
      "CastlesFactorS=11\n"
      "  PosPawnFactorS   =   3  \n"
      "[ GameStage ]\n"
      "EarlyEndingCount=30\n"
      "LateEndingCount = -2\n"
      "[Search]\n"
      "FastEvalDepth=-6\n"
      "QSkipMargin=abc\n"
      "AspirationWindow=12x\n"
      "NullDepthEnd=\n"
      "[Main]\n"
      "Book=lines.book\n"
      "[Debug]\n"
      "Exclude0=Heartbeat\n"
      "Exclude9=Think\n"));
  EXPECT_EQ(settings.NormalizeS, 7);
  EXPECT_EQ(settings.CastlesFactorS, 11);
  EXPECT_EQ(settings.PosPawnFactorS, 3);
  EXPECT_EQ(settings.EarlyEndingCount, 30720);
  EXPECT_EQ(settings.LateEndingCount, 0);  // below its range: clamped
  EXPECT_EQ(settings.FastEvalDepth, -6);
  EXPECT_EQ(settings.QSkipMargin, 512);  // not a number: the default
  EXPECT_EQ(settings.AspirationWindow, 1024);
  EXPECT_EQ(settings.NullDepthEnd, 3);
  EXPECT_EQ(settings.bookPath, dir_ + "/lines.book");
  EXPECT_EQ(settings.exclude[0], "Heartbeat");
  EXPECT_EQ(settings.exclude[9], "Think");
  EXPECT_EQ(settings.exclude[5], "");
}

TEST_F(FrontendSettings, CastlingKeyWithTrailingBlank) {
  load("[Engine]\nCastlesFactorS = 12\n");
  EXPECT_EQ(settings.CastlesFactorS, 12);
  IniFile ini;
  ASSERT_TRUE(ini.load(dir_ + "/kelvo.ini"));
  EXPECT_EQ(ini.getInt("Engine", "CastlesFactorS ", 0), 12);
  EXPECT_EQ(ini.getInt("Engine", "CastlesFactorS", 0), 12);
  EXPECT_EQ(ini.getInt("Engine", "Missing", -9), -9);
  EXPECT_EQ(ini.getInt("Nowhere", "CastlesFactorS", -9), -9);
}

TEST_F(FrontendSettings, WeightsAreClampedAndLogged) {
  load("[Main]\nDebugFile=clamp.log\n[Engine]\nMaterialFactorS=40\nNormalizeS=-3\n"
       "CastlesFactorS=99\nHotSpotFactorS=31\nSoloQueenFactorS=0\n[Search]\nQSkipMargin=4000\n");
  EXPECT_EQ(settings.MaterialFactorS, 31);
  EXPECT_EQ(settings.NormalizeS, 0);
  EXPECT_EQ(settings.CastlesFactorS, 31);
  EXPECT_EQ(settings.HotSpotFactorS, 31);
  EXPECT_EQ(settings.SoloQueenFactorS, 0);
  EXPECT_EQ(settings.QSkipMargin, 4000);  // not a weight: as read
  closeDebugLog();
  const std::string log = readText(dir_ + "/clamp.log");
  EXPECT_NE(log.find("  Main-out: Setting NormalizeS clamped to 0 \n"), std::string::npos) << log;
  EXPECT_NE(log.find("  Main-out: Setting MaterialFactorS clamped to 31 \n"), std::string::npos) << log;
  EXPECT_NE(log.find("  Main-out: Setting CastlesFactorS clamped to 31 \n"), std::string::npos) << log;
  EXPECT_EQ(log.find("HotSpotFactorS"), std::string::npos) << log;
}

TEST_F(FrontendSettings, SearchAndGameStageKeysAreClampedToTheirRanges) {
  const struct {
    const char* section;
    const char* key;
    int Settings::*field;
    int low, high;  // as stored
  } keys[] = {
      {"GameStage", "OpeningCount", &Settings::OpeningCount, 0, 16},
      {"GameStage", "EarlyEndingCount", &Settings::EarlyEndingCount, 0, 128 * 1024},
      {"GameStage", "LateEndingCount", &Settings::LateEndingCount, 0, 128 * 1024},
      {"Search", "NullDepthStart", &Settings::NullDepthStart, 0, 128},
      {"Search", "NullDepthEnd", &Settings::NullDepthEnd, 0, 32},
      {"Search", "FastEvalDepth", &Settings::FastEvalDepth, -128, 0},
      {"Search", "MediumEvalDepth", &Settings::MediumEvalDepth, -128, 0},
      {"Search", "QSkipMargin", &Settings::QSkipMargin, 1, 131072},
      {"Search", "AspirationWindow", &Settings::AspirationWindow, 1, 131072},
  };
  for (const char* extreme : {"2147483647", "-2147483648"}) {
    std::string ini = "[Main]\nDebugFile=ranges.log\n";
    for (const auto& k : keys) ini += std::string("[") + k.section + "]\n" + k.key + "=" + extreme + "\n";
    load(ini);
    closeDebugLog();
    const std::string log = readText(dir_ + "/ranges.log");
    const bool high = extreme[0] != '-';
    for (const auto& k : keys) {
      const int stored = high ? k.high : k.low;
      EXPECT_EQ(settings.*k.field, stored) << k.key << " " << extreme;
      const int written = std::string(k.key).find("EndingCount") != std::string::npos ? stored / 1024 : stored;
      EXPECT_NE(log.find(format("  Main-out: Setting %s clamped to %d \n", k.key, written)), std::string::npos)
          << k.key << "\n" << log;
    }
  }
  load("[Search]\nAspirationWindow=1\nQSkipMargin=1\n[GameStage]\nLateEndingCount=128\n");  // the ends are inside
  EXPECT_EQ(settings.AspirationWindow, 1);
  EXPECT_EQ(settings.QSkipMargin, 1);
  EXPECT_EQ(settings.LateEndingCount, 131072);
}

TEST_F(FrontendSettings, DebugFileNamesAndFallback) {
  EXPECT_TRUE(load("[Main]\nDebugFile=none\n"));
  EXPECT_FALSE(debugLogOn());
  EXPECT_TRUE(load("[Main]\nDebugFile=\n"));
  EXPECT_FALSE(debugLogOn());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // only the ini

  EXPECT_TRUE(load("[Main]\nDebugFile=first.log\n"));
  EXPECT_TRUE(debugLogOn());
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/first.log"));
  closeDebugLog();

  ASSERT_EQ(::mkdir((dir_ + "/taken.log").c_str(), 0755), 0);  // cannot be opened as a file
  EXPECT_TRUE(load("[Main]\nDebugFile=taken.log\n"));
  EXPECT_TRUE(debugLogOn());
  DebugLog("Main-in", "go", "\n");
  closeDebugLog();
  EXPECT_NE(readText(dir_ + "/taken.log2").find("   Main-in: go \n"), std::string::npos);

  EXPECT_FALSE(load("[Main]\nDebugFile=no/such/dir.log\n"));
  EXPECT_FALSE(debugLogOn());
  const std::string name = dir_ + "/no/such/dir.log";
  EXPECT_EQ(settings.debugFailure,
            name + ": No such file or directory; " + name + "2: No such file or directory");
}

TEST_F(FrontendSettings, DebugLogFormatAndExclusions) {
  load("[Main]\nDebugFile=trace.log\n[Debug]\nExclude4=Think\n");
  DebugLog("Main-in", "go", "\n");
  DebugLog("Think", "silenced", "\n");
  DebugLog("think", "case differs", "\n");
  DebugLog("Engine", "no end", "");
  DebugLog("Engine", "own line end\n", "");
  DebugLog("VeryLongTagName", "full tag", "\n");
  closeDebugLog();
  DebugLog("Engine", "after close", "\n");  // logging is off now
  const std::string log = readText(dir_ + "/trace.log");
  const std::regex expected(
      R"(\[ *\d{9,}\]   Main-in: go \n)"
      R"(\[ *\d{9,}\]     think: case differs \n)"
      R"(\[ *\d{9,}\]    Engine: no end)"
      R"(\[ *\d{9,}\]    Engine: own line end\n)"
      R"(\[ *\d{9,}\]VeryLongTagName: full tag \n)");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST_F(FrontendSettings, ReaderLogsInputAndUnknownCommands) {
  load("[Main]\nDebugFile=reader.log\n");
  commandQueue.clear();
  resetReader();
  processCommandLine("  go");
  processCommandLine("Frobnicate 3");
  while (EngineMessage* m = commandQueue.takeMessage()) delete m;
  closeDebugLog();
  const std::string log = readText(dir_ + "/reader.log");
  const std::regex expected(
      R"(\[ *\d{9,}\]   Main-in:   go \n)"
      R"(\[ *\d{9,}\]   Main-in: Frobnicate 3 \n)"
      R"(\[ *\d{9,}\]  Main-out: \{uknown command\} Frobnicate 3\n)");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST(FrontendQueue, FirstInFirstOutWithPeek) {
  commandQueue.clear();
  for (int type : {Go, Force, Quit}) postMessage(new EngineMessage(type));
  EXPECT_EQ(commandQueue.pendingCount(), 3);
  {
    auto held = commandQueue.lock();
    ASSERT_NE(commandQueue.peekMessage(held), nullptr);
    EXPECT_EQ(commandQueue.peekMessage(held)->type, Go);
    commandQueue.removeHead(held);
    EXPECT_EQ(commandQueue.peekMessage(held)->type, Force);
  }
  EngineMessage* m = commandQueue.takeMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, Force);
  delete m;
  m = commandQueue.takeMessage();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, Quit);
  delete m;
  EXPECT_EQ(commandQueue.takeMessage(), nullptr);
  EXPECT_EQ(commandQueue.pendingCount(), 0);
}

TEST(FrontendQueue, WaitUntilEmptyReturnsWhenTheLastMessageIsTaken) {
  commandQueue.clear();
  for (int i = 0; i < 50; ++i) postMessage(new EngineMessage(Go));
  std::atomic<int> taken{0};
  std::thread consumer([&] {
    commandQueue.waitForMessage();
    while (EngineMessage* m = commandQueue.takeMessage()) {
      delete m;
      ++taken;
      std::this_thread::yield();
    }
  });
  commandQueue.waitUntilEmpty();
  consumer.join();
  EXPECT_EQ(taken.load(), 50);
  EXPECT_EQ(commandQueue.pendingCount(), 0);
}

}  // namespace
