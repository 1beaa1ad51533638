#include "base/ini.h"

#include <cctype>
#include <climits>
#include <fstream>

namespace {

constexpr const char* Blanks = " \t\r\n\v\f";

std::string trim(const std::string& text) {
  size_t first = text.find_first_not_of(Blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(Blanks);
  return text.substr(first, last - first + 1);
}

// Sections and keys match without regard to letter case, as profile files do.
std::string lookupName(const std::string& text) {
  std::string name = trim(text);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}


}  // namespace

bool IniFile::load(const std::string& path) {
  values_.clear();
  std::ifstream in(path);
  if (!in) return false;
  std::string section;
  std::string raw;
  while (std::getline(in, raw)) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      section = lookupName(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = lookupName(line.substr(0, equals));
    if (key.empty()) continue;
    // The first line of a key counts; later repeats are ignored.
    values_[section].emplace(key, trim(line.substr(equals + 1)));
  }
  return true;
}

std::string IniFile::getString(const std::string& section, const std::string& key,
                               const std::string& def) const {
  auto s = values_.find(lookupName(section));
  if (s == values_.end()) return def;
  auto k = s->second.find(lookupName(key));
  if (k == s->second.end()) return def;
  return k->second;
}

int IniFile::getInt(const std::string& section, const std::string& key, int def) const {
  auto s = values_.find(lookupName(section));
  if (s == values_.end()) return def;
  auto k = s->second.find(lookupName(key));
  if (k == s->second.end()) return def;
  int value = def;
  return readInteger(k->second, value) ? value : def;
}

bool readInteger(const std::string& text, int& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
  }
  long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT_MAX || signedValue < INT_MIN) return false;
  value = static_cast<int>(signedValue);
  return true;
}
