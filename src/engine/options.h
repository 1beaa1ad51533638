// The interfaces' options: one list, from which the UCI handshake and the
// xboard feature lines are written, and which setoption and xboard's
// "option NAME=VALUE" both go through.
#pragma once

#include <string>
#include <vector>

#include "base/settings.h"

enum class OptionKind { Check, Spin, Combo, Button, String };

struct EngineOption {
  std::string name;
  OptionKind kind = OptionKind::Button;
  std::string value;  // current: "true"/"false", the number, the choice or the text
  int min = 0;
  int max = 0;
  std::vector<std::string> choices;  // of a combo
  // xboard sets it through a command of its own (hard/easy, memory, cores),
  // so its feature lines leave it out.
  bool xboardCommand = false;
  int Settings::*field = nullptr;  // a spin or check kept in the settings table
};

// Every option with its value in s: the checks, the book, the search style,
// the table's button, then the settings table's offered keys as spins (and
// checks, for its 0/1 keys).
std::vector<EngineOption> engineOptions(const Settings& s);

// The option of that name in any letter case, or nullptr.
const EngineOption* findOption(const std::vector<EngineOption>& options, const std::string& name);

// A check option's value: true/false or xboard's 1/0; false when it is neither.
bool readCheckValue(const std::string& text, bool& value);
