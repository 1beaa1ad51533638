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
  Kind kind;
};

// Read in this order; the defaults are the initialisers of Settings.
const IntKey IntKeys[] = {
    {"Engine", "NormalizeS", &Settings::NormalizeS, Kind::Shift},
    {"Engine", "MaterialFactorS", &Settings::MaterialFactorS, Kind::Shift},
    {"Engine", "RandomFactorS", &Settings::RandomFactorS, Kind::Shift},
    {"Engine", "PosPawnFactorS", &Settings::PosPawnFactorS, Kind::Shift},
    {"Engine", "PosBishopFactorS", &Settings::PosBishopFactorS, Kind::Shift},
    {"Engine", "PosKnightFactorS", &Settings::PosKnightFactorS, Kind::Shift},
    {"Engine", "PosRookFactorS", &Settings::PosRookFactorS, Kind::Shift},
    {"Engine", "PosKingFactorS", &Settings::PosKingFactorS, Kind::Shift},
    {"Engine", "TwoBishopFactorS", &Settings::TwoBishopFactorS, Kind::Shift},
    {"Engine", "RatioFactorS", &Settings::RatioFactorS, Kind::Shift},
    {"Engine", "RookPairFactorS", &Settings::RookPairFactorS, Kind::Shift},
    {"Engine", "CastlesFactorS ", &Settings::CastlesFactorS, Kind::Shift},
    {"Engine", "BishopTrapFactorS", &Settings::BishopTrapFactorS, Kind::Shift},
    {"Engine", "KnightOutpostFactorS", &Settings::KnightOutpostFactorS, Kind::Shift},
    {"Engine", "BishopOutpostFactorS", &Settings::BishopOutpostFactorS, Kind::Shift},
    {"Engine", "DevFactorS", &Settings::DevFactorS, Kind::Shift},
    {"Engine", "KnightMobFactorS", &Settings::KnightMobFactorS, Kind::Shift},
    {"Engine", "BishopMobFactorS", &Settings::BishopMobFactorS, Kind::Shift},
    {"Engine", "RookMobFactorS", &Settings::RookMobFactorS, Kind::Shift},
    {"Engine", "QueenMobFactorS", &Settings::QueenMobFactorS, Kind::Shift},
    {"Engine", "KingAttackFactorS", &Settings::KingAttackFactorS, Kind::Shift},
    {"Engine", "HotSpotFactorS", &Settings::HotSpotFactorS, Kind::Shift},
    {"Engine", "SoloQueenFactorS", &Settings::SoloQueenFactorS, Kind::Shift},
    {"GameStage", "OpeningCount", &Settings::OpeningCount, Kind::Plain},
    {"GameStage", "EarlyEndingCount", &Settings::EarlyEndingCount, Kind::Scaled},
    {"GameStage", "LateEndingCount", &Settings::LateEndingCount, Kind::Scaled},
    {"Search", "NullDepthStart", &Settings::NullDepthStart, Kind::Plain},
    {"Search", "NullDepthEnd", &Settings::NullDepthEnd, Kind::Plain},
    {"Search", "FastEvalDepth", &Settings::FastEvalDepth, Kind::Plain},
    {"Search", "MediumEvalDepth", &Settings::MediumEvalDepth, Kind::Plain},
    {"Search", "QSkipMargin", &Settings::QSkipMargin, Kind::Plain},
    {"Search", "AspirationWindow", &Settings::AspirationWindow, Kind::Plain},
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
  const Settings defaults;
  for (const IntKey& k : IntKeys) {
    const int fallback = k.kind == Kind::Scaled ? defaults.*k.field / GameStageScale : defaults.*k.field;
    int value = ini.getInt(k.section, k.key, fallback);
    if (k.kind == Kind::Shift && (value < MinShift || value > MaxShift)) {
      value = value < MinShift ? MinShift : MaxShift;
      std::string name = k.key;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      clamped.push_back(format("Setting %s clamped to %d", name.c_str(), value));
    } else if (k.kind == Kind::Scaled) {
      value = scaledCount(value, fallback);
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
