// Small platform layer: clocks and the executable's own location.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds of an elapsed-time (monotonic) clock.
int64_t elapsedMs();
// Whole seconds of the calendar clock.
int64_t calendarSeconds();

// Size in bytes of the regular file at path; -1 for anything else (missing,
// a directory, a device, a pipe), which is never opened.
int64_t regularFileSize(const std::string& path);

// Directory (with trailing '/') and base name (without extension) of the executable.
void executableLocation(std::string& dir, std::string& base);
