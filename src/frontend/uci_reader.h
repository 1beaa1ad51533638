// The command reader in UCI mode, after "uci" in console mode: UCI commands
// become engine messages; bad input is answered with an info string.
#pragma once

#include <string>

#include "frontend/reader.h"

// Longest UCI line taken (a position line holds the whole game); longer lines are refused.
constexpr int UciMaxLineChars = 65535;

// Carries out one UCI line: posts messages or writes the reader's refusals.
ReaderStep processUciLine(const std::string& line);

// Reads UCI lines until "quit" or end of input, then runs the shutdown.
int runUciReader(int fd);
