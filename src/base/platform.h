// Small platform layer: clocks and the executable's own location.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds of an elapsed-time (monotonic) clock.
int64_t elapsedMs();
// Whole seconds of the calendar clock.
int64_t calendarSeconds();

// Directory (with trailing '/') and base name (without extension) of the executable.
void executableLocation(std::string& dir, std::string& base);
