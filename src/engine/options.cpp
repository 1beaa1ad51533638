#include "engine/options.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/uci.h"

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

EngineOption option(std::string name, OptionKind kind, std::string value, bool xboardCommand = false) {
  EngineOption o;
  o.name = std::move(name);
  o.kind = kind;
  o.value = std::move(value);
  o.xboardCommand = xboardCommand;
  return o;
}

}  // namespace

std::vector<EngineOption> engineOptions(const Settings& s) {
  std::vector<EngineOption> options;
  options.push_back(option("Ponder", OptionKind::Check, s.Ponder ? "true" : "false", true));
  options.push_back(option("OwnBook", OptionKind::Check, s.OwnBook ? "true" : "false"));
  options.push_back(option("Book", OptionKind::String, s.bookPath));
  EngineOption style = option("Style", OptionKind::Combo, s.style == SearchStyle::Modern ? "Modern" : "Classic");
  style.choices = {"Classic", "Modern"};
  options.push_back(style);
  options.push_back(option("Clear Hash", OptionKind::Button, ""));
  for (const IntSetting& k : intSettings()) {
    if (!k.offered) continue;
    if (k.kind == IntSetting::Kind::Check) {
      EngineOption check = option(k.option(), OptionKind::Check, s.*k.field ? "true" : "false");
      check.field = k.field;
      options.push_back(check);
      continue;
    }
    const bool xboardCommand = k.field == &Settings::Hash || k.field == &Settings::Threads;
    EngineOption spin = option(k.option(), OptionKind::Spin, std::to_string(s.*k.field), xboardCommand);
    spin.min = k.low;
    spin.max = k.field == &Settings::Threads ? std::min(k.high, maxThreads()) : k.high;
    spin.field = k.field;
    options.push_back(spin);
  }
  return options;
}

const EngineOption* findOption(const std::vector<EngineOption>& options, const std::string& name) {
  const std::string wanted = lower(name);
  for (const EngineOption& o : options)
    if (lower(o.name) == wanted) return &o;
  return nullptr;
}

bool readCheckValue(const std::string& text, bool& value) {
  const std::string v = lower(text);
  if (v != "true" && v != "false" && v != "1" && v != "0") return false;
  value = v == "true" || v == "1";
  return true;
}
