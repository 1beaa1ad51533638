// The two writers shared by both threads: standard output and the debug log.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// printf-style formatting into a string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Standard output under the output lock, written in one call and flushed.
void ConsolePrint(std::string_view text);
// Standard output without the lock (feature line, resignation lines): one write call.
void RawPrint(std::string_view text);
// As RawPrint, but starts on a fresh line when stdout was left inside one (a prompt),
// so an interface reading line by line sees the text at the start of a line.
void RawPrintLine(std::string_view text);
// Ends the line left open on standard output (a prompt), under the output lock;
// nothing when the last byte written was a line end.
void ConsoleEndLine();

// The debug log owns its file; every call below is safe from both threads.
// Opens (creates or truncates) the file, else the name with "2" appended.
// Returns an empty text on success, else what failed: each name with the reason.
std::string openDebugLog(const std::string& path);
bool debugLogOn();
// "[%9d]%10s: %s" or "[%9d]%10s: %s %s" to the debug file, unless the tag is
// excluded; flushed at once, so the file is complete even if the process is killed.
void DebugLog(const char* tag, std::string_view text, std::string_view end);
// Closes the file; later calls write nothing. Call it once the engine thread has ended.
void closeDebugLog();
// Sends the log to an open stream (nullptr: off), for tests; returns the previous one.
std::FILE* redirectDebugLog(std::FILE* file);
