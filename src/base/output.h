// The two writers shared by both threads: standard output and the debug log.
#pragma once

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

// "[%9d]%10s: %s" or "[%9d]%10s: %s %s" to the debug file, unless the tag is excluded.
void DebugLog(const char* tag, std::string_view text, std::string_view end);
void closeDebugLog();
