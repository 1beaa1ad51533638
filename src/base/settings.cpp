#include "base/settings.h"

#include <cctype>
#include <string>
#include <vector>

#include "base/ini.h"
#include "base/score.h"
#include "base/output.h"

Settings settings;

namespace {

constexpr int GameStageScale = 1024;  // the two ending counts are kept x1024

// Ranges: a value outside is clamped to the nearest end. Inside them the
// search's sums (bounds and windows of at most a million) stay far from overflow,
// and its windows are never empty: the quiescence probe's margin is at least 1
// (with 0 the probe's window is a single value, which no capture can beat, so
// the probe neither cuts off nor ends, and every node near the horizon is skipped).
constexpr int MinShift = 0;
constexpr int MaxShift = 31;
constexpr int MaxPlyDepth = 128;       // search plies
constexpr int MaxNominalDepth = 32;    // iteration depths
constexpr int MaxMargin = 128 * PawnScore;
constexpr int HomeSquares = 16;
constexpr int MaxMaterialCount = 128;  // x1024: more than any side's piece material
constexpr int MinHash = 1;             // MB
constexpr int MaxHash = 4096;
constexpr int MaxThreads = 256;

using Kind = IntSetting::Kind;
constexpr int MaxMoveOverhead = 5000;  // ms
constexpr int MaxLines = 32;           // MultiPV
constexpr bool Offered = true;
constexpr bool FileOnly = false;

// Read in this order; the defaults are the initialisers of Settings.
const IntSetting IntKeys[] = {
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
    {"GameStage", "OpeningCount", &Settings::OpeningCount, Kind::Plain, 0, HomeSquares, FileOnly},
    {"GameStage", "EarlyEndingCount", &Settings::EarlyEndingCount, Kind::Scaled, 0, MaxMaterialCount, FileOnly},
    {"GameStage", "LateEndingCount", &Settings::LateEndingCount, Kind::Scaled, 0, MaxMaterialCount, FileOnly},
    {"Search", "NullDepthStart", &Settings::NullDepthStart, Kind::Plain, 0, MaxPlyDepth},
    {"Search", "NullDepthEnd", &Settings::NullDepthEnd, Kind::Plain, 0, MaxNominalDepth},
    {"Search", "FastEvalDepth", &Settings::FastEvalDepth, Kind::Plain, -MaxPlyDepth, 0},
    {"Search", "MediumEvalDepth", &Settings::MediumEvalDepth, Kind::Plain, -MaxPlyDepth, 0},
    {"Search", "QSkipMargin", &Settings::QSkipMargin, Kind::Plain, 1, MaxMargin},
    {"Search", "AspirationWindow", &Settings::AspirationWindow, Kind::Plain, 1, MaxMargin},
    {"Search", "Hash", &Settings::Hash, Kind::Plain, MinHash, MaxHash},
    {"Search", "Threads", &Settings::Threads, Kind::Plain, 1, MaxThreads},
    {"Search", "MoveOverhead", &Settings::MoveOverhead, Kind::Plain, 0, MaxMoveOverhead, Offered, "Move Overhead"},
    {"Search", "MultiPV", &Settings::MultiPV, Kind::Plain, 1, MaxLines},
};

constexpr int ExclusionCount = 10;
constexpr const char* DefaultPrompt = "Kelvo > ";

Settings settingsAsLoaded;

// A key as users write it: without the blank some keys are matched with.
std::string keyName(const char* key) {
  std::string name = key;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace

std::string IntSetting::option() const { return optionName ? optionName : keyName(key); }

std::span<const IntSetting> intSettings() { return IntKeys; }

const Settings& loadedSettings() { return settingsAsLoaded; }

SettingRange settingRange(int Settings::*field) {
  for (const IntSetting& k : IntKeys)
    if (k.field == field) return SettingRange{k.low, k.high};
  return SettingRange{0, 0};
}

bool loadSettings(const std::string& iniPath) {
  IniFile ini;
  ini.load(iniPath);  // a missing file leaves every value at its default
  settings.iniPath = iniPath;

  closeDebugLog();
  settings.debugFailure.clear();
  std::string debugName = ini.getString("Main", "DebugFile", "");
  if (!debugName.empty() && debugName != "none") settings.debugFailure = openDebugLog(settings.exeDir + debugName);
  const bool logOpened = settings.debugFailure.empty();

  std::string bookName = ini.getString("Main", "Book", "");
  if (bookName.empty()) bookName = settings.exeBase + ".book";
  settings.bookPath = settings.exeDir + bookName;

  std::vector<std::string> clamped;
  const Settings defaults;
  for (const IntSetting& k : IntKeys) {
    const int fallback = k.kind == Kind::Scaled ? defaults.*k.field / GameStageScale : defaults.*k.field;
    int value = ini.getInt(k.section, k.key, fallback);
    if (value < k.low || value > k.high) {
      value = value < k.low ? k.low : k.high;
      clamped.push_back(format("Setting %s clamped to %d", keyName(k.key).c_str(), value));
    }
    settings.*k.field = k.kind == Kind::Scaled ? value * GameStageScale : value;
  }

  std::string style = ini.getString("Search", "Style", "Classic");
  for (char& c : style) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  settings.style = style == "modern" ? SearchStyle::Modern : SearchStyle::Classic;

  for (int i = 0; i < ExclusionCount; ++i)
    settings.exclude[i] = ini.getString("Debug", format("Exclude%d", i), "");

  settings.prompt = DefaultPrompt;
  settingsAsLoaded = settings;
  settingsChanged();

  // Reported once the exclusions are known, so they can be silenced too.
  for (const std::string& line : clamped) DebugLog("Main-out", line, "\n");
  return logOpened;
}
