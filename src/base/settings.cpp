#include "base/settings.h"

#include <string>
#include <vector>

#include "base/ini.h"
#include "base/output.h"

Settings settings;

namespace {

constexpr int GameStageScale = 1024;  // the two ending counts are kept x1024
constexpr int MinShift = 0;
constexpr int MaxShift = 31;

enum class Kind { Plain, Shift, Scaled };

struct IntKey {
  const char* section;
  const char* key;
  int Settings::*field;
  int fallback;
  Kind kind;
};

// Read in this order, each with its default.
const IntKey IntKeys[] = {
    {"Engine", "NormalizeS", &Settings::NormalizeS, 10, Kind::Shift},
    {"Engine", "MaterialFactorS", &Settings::MaterialFactorS, 10, Kind::Shift},
    {"Engine", "RandomFactorS", &Settings::RandomFactorS, 9, Kind::Shift},
    {"Engine", "PosPawnFactorS", &Settings::PosPawnFactorS, 8, Kind::Shift},
    {"Engine", "PosBishopFactorS", &Settings::PosBishopFactorS, 8, Kind::Shift},
    {"Engine", "PosKnightFactorS", &Settings::PosKnightFactorS, 8, Kind::Shift},
    {"Engine", "PosRookFactorS", &Settings::PosRookFactorS, 8, Kind::Shift},
    {"Engine", "PosKingFactorS", &Settings::PosKingFactorS, 8, Kind::Shift},
    {"Engine", "TwoBishopFactorS", &Settings::TwoBishopFactorS, 10, Kind::Shift},
    {"Engine", "RatioFactorS", &Settings::RatioFactorS, 10, Kind::Shift},
    {"Engine", "RookPairFactorS", &Settings::RookPairFactorS, 10, Kind::Shift},
    {"Engine", "CastlesFactorS ", &Settings::CastlesFactorS, 10, Kind::Shift},
    {"Engine", "BishopTrapFactorS", &Settings::BishopTrapFactorS, 10, Kind::Shift},
    {"Engine", "KnightOutpostFactorS", &Settings::KnightOutpostFactorS, 10, Kind::Shift},
    {"Engine", "BishopOutpostFactorS", &Settings::BishopOutpostFactorS, 10, Kind::Shift},
    {"Engine", "DevFactorS", &Settings::DevFactorS, 10, Kind::Shift},
    {"Engine", "KnightMobFactorS", &Settings::KnightMobFactorS, 10, Kind::Shift},
    {"Engine", "BishopMobFactorS", &Settings::BishopMobFactorS, 10, Kind::Shift},
    {"Engine", "RookMobFactorS", &Settings::RookMobFactorS, 10, Kind::Shift},
    {"Engine", "QueenMobFactorS", &Settings::QueenMobFactorS, 10, Kind::Shift},
    {"Engine", "KingAttackFactorS", &Settings::KingAttackFactorS, 10, Kind::Shift},
    {"Engine", "HotSpotFactorS", &Settings::HotSpotFactorS, 10, Kind::Shift},
    {"Engine", "SoloQueenFactorS", &Settings::SoloQueenFactorS, 10, Kind::Shift},
    {"GameStage", "OpeningCount", &Settings::OpeningCount, 7, Kind::Plain},
    {"GameStage", "EarlyEndingCount", &Settings::EarlyEndingCount, 20, Kind::Scaled},
    {"GameStage", "LateEndingCount", &Settings::LateEndingCount, 12, Kind::Scaled},
    {"Search", "NullDepthStart", &Settings::NullDepthStart, 0, Kind::Plain},
    {"Search", "NullDepthEnd", &Settings::NullDepthEnd, 3, Kind::Plain},
    {"Search", "FastEvalDepth", &Settings::FastEvalDepth, -4, Kind::Plain},
    {"Search", "MediumEvalDepth", &Settings::MediumEvalDepth, -2, Kind::Plain},
    {"Search", "QSkipMargin", &Settings::QSkipMargin, 512, Kind::Plain},
    {"Search", "AspirationWindow", &Settings::AspirationWindow, 1024, Kind::Plain},
};

constexpr int ExclusionCount = 10;
constexpr const char* DefaultPrompt = "Kelvo > ";

// Truncates and opens for writing: the name as given, then with "2" appended.
bool openDebugFile(const std::string& value) {
  std::string path = settings.exeDir + value;
  settings.debugFile = std::fopen(path.c_str(), "wb");
  if (!settings.debugFile) settings.debugFile = std::fopen((path + "2").c_str(), "wb");
  settings.debugOn = settings.debugFile != nullptr;
  return settings.debugOn;
}

// A value that would overflow when scaled keeps the default.
int scaledCount(int value, int fallback) {
  constexpr int Limit = 2147483647 / GameStageScale;
  if (value > Limit || value < -Limit) value = fallback;
  return value * GameStageScale;
}

}  // namespace

bool loadSettings(const std::string& iniPath) {
  IniFile ini;
  ini.load(iniPath);  // a missing file leaves every value at its default
  settings.iniPath = iniPath;

  bool logOpened = true;
  if (settings.debugFile) std::fclose(settings.debugFile);
  settings.debugFile = nullptr;
  settings.debugOn = false;
  std::string debugName = ini.getString("Main", "DebugFile", "");
  if (!debugName.empty() && debugName != "none") logOpened = openDebugFile(debugName);

  std::string bookName = ini.getString("Main", "Book", "");
  if (bookName.empty()) bookName = settings.exeBase + ".book";
  settings.bookPath = settings.exeDir + bookName;

  std::vector<std::string> clamped;
  for (const IntKey& k : IntKeys) {
    int value = ini.getInt(k.section, k.key, k.fallback);
    if (k.kind == Kind::Shift && (value < MinShift || value > MaxShift)) {
      value = value < MinShift ? MinShift : MaxShift;
      std::string name = k.key;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      clamped.push_back(format("Setting %s clamped to %d", name.c_str(), value));
    } else if (k.kind == Kind::Scaled) {
      value = scaledCount(value, k.fallback);
    }
    settings.*k.field = value;
  }

  for (int i = 0; i < ExclusionCount; ++i)
    settings.exclude[i] = ini.getString("Debug", format("Exclude%d", i), "");

  settings.prompt = DefaultPrompt;

  // Reported once the exclusions are known, so they can be silenced too.
  for (const std::string& line : clamped) DebugLog("Main-out", line, "\n");
  return logOpened;
}
