// Settings read once at start-up from the .ini file beside the executable.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// Which search plays: the classic one or the modern one.
enum class SearchStyle { Classic, Modern };

struct Settings {
  std::string exeDir;   // with its trailing separator
  std::string exeBase;  // file name without extension
  std::string iniPath;

  std::string debugFailure;  // why the debug file could not be opened, if it could not
  std::string bookPath;
  std::string exclude[10];

  // [Engine] weight exponents (shift counts, clamped to 0..31).
  int NormalizeS = 10;
  int MaterialFactorS = 10;
  int RandomFactorS = 9;
  int PosPawnFactorS = 8;
  int PosBishopFactorS = 8;
  int PosKnightFactorS = 8;
  int PosRookFactorS = 8;
  int PosKingFactorS = 8;
  int TwoBishopFactorS = 10;
  int RatioFactorS = 10;
  int RookPairFactorS = 10;
  int CastlesFactorS = 10;  // key "CastlesFactorS " (one trailing blank)
  int BishopTrapFactorS = 10;
  int KnightOutpostFactorS = 10;
  int BishopOutpostFactorS = 10;
  int DevFactorS = 10;
  int KnightMobFactorS = 10;
  int BishopMobFactorS = 10;
  int RookMobFactorS = 10;
  int QueenMobFactorS = 10;
  int KingAttackFactorS = 10;
  int HotSpotFactorS = 10;
  int SoloQueenFactorS = 10;

  // [GameStage]; the two ending counts are stored multiplied by 1024.
  int OpeningCount = 7;
  int EarlyEndingCount = 20 * 1024;
  int LateEndingCount = 12 * 1024;

  // [Search]
  int NullDepthStart = 0;
  int NullDepthEnd = 3;
  int FastEvalDepth = -4;
  int MediumEvalDepth = -2;
  int QSkipMargin = 512;
  int AspirationWindow = 1024;
  SearchStyle style = SearchStyle::Classic;  // key Style: Classic or Modern
  int Hash = 64;      // the modern search's position table, MB
  int Threads = 1;    // the modern search's threads
  int MoveOverhead = 10;  // ms kept back on every clock-based move for the interface's delay
  int MultiPV = 1;        // best root lines searched and shown, 1..32

  // Set through the interfaces' options only.
  bool Ponder = false;   // UCI: the interface may ponder (no effect on the search)
  bool OwnBook = true;   // moves from the opening book

  std::string prompt = "Kelvo > ";
};

extern Settings settings;

// The settings' generation: raised by every writer of the settings (the file
// at start-up, an option, a test that writes fields directly), so that what
// was computed from older values (the evaluation table) is known to be stale.
inline std::atomic<uint32_t> settingsGenerationCount{0};
inline void settingsChanged() { settingsGenerationCount.fetch_add(1, std::memory_order_relaxed); }
inline uint32_t settingsGeneration() { return settingsGenerationCount.load(std::memory_order_relaxed); }

// The range an integer setting is clamped to when read; {0, 0} for a field
// that is not an integer key.
struct SettingRange {
  int low;
  int high;
};
SettingRange settingRange(int Settings::*field);

// One integer key of the settings file: where it is read, the field it sets
// and its range. Offered keys are the interfaces' spin options too.
struct IntSetting {
  enum class Kind { Plain, Shift, Scaled };  // Scaled: stored x1024
  const char* section;
  const char* key;  // as matched in the file (CastlesFactorS with its blank)
  int Settings::*field;
  Kind kind;
  int low = 0;  // the weights' shift range unless given
  int high = 31;
  bool offered = true;
  const char* optionName = nullptr;  // nullptr: the key without its blanks

  std::string option() const;
};
// Every integer key, in reading order: the one list of them.
std::span<const IntSetting> intSettings();

// The settings as the file gave them at start-up, before any option changed
// them; read by the reader's thread.
const Settings& loadedSettings();

// Reads every setting from the given .ini file (a missing file gives the defaults).
// Opens the debug log when DebugFile asks for it; returns false when that fails
// (debugFailure says why).
bool loadSettings(const std::string& iniPath);
