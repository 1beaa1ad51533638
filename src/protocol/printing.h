// Writing helpers shared by the protocol texts.
#pragma once

#include <string>

#include "base/output.h"

// Writes the text under the output lock and returns it, for the caller's log.
inline std::string say(std::string text) {
  ConsolePrint(text);
  return text;
}

// The text without blanks and line ends around it.
inline std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Writes a thinking line and logs it under "Think" as "<line>" without its blanks.
inline std::string sayThinking(std::string text) {
  ConsolePrint(text);
  std::string logged(1, '<');
  logged += trimmed(text);
  logged += '>';
  DebugLog("Think", logged, "\n");
  return text;
}
