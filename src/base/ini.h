// Minimal INI reader: [sections], key = value lines; keys compared after trimming blanks.
#pragma once

#include <map>
#include <string>

// A whole decimal integer with an optional sign, within int; false for anything else.
bool readInteger(const std::string& text, int& value);

class IniFile {
 public:
  bool load(const std::string& path);  // false when the file cannot be read
  int getInt(const std::string& section, const std::string& key, int def) const;
  std::string getString(const std::string& section, const std::string& key, const std::string& def) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> values_;
};
