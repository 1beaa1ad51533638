#include "base/output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/platform.h"
#include "base/settings.h"

namespace {

std::mutex outputLock;  // guards standard output and the debug file
std::atomic<bool> stdoutLineOpen{false};  // the last byte written to stdout was not a line end
std::FILE* debugFile = nullptr;           // under outputLock
std::atomic<bool> debugOn{false};         // a file is open: lets a call skip the clock and the text

// One write call for the whole text, so lines never interleave on a pipe.
void writeAll(int fd, std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a failed write is not reported
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  return big;
}

void ConsolePrint(std::string_view text) {
  std::lock_guard<std::mutex> hold(outputLock);
  writeAll(STDOUT_FILENO, text);
  if (!text.empty()) stdoutLineOpen = text.back() != '\n';
}

void RawPrint(std::string_view text) {
  writeAll(STDOUT_FILENO, text);
  if (!text.empty()) stdoutLineOpen = text.back() != '\n';
}

void RawPrintLine(std::string_view text) {
  if (stdoutLineOpen) {
    std::string fresh;
    fresh.reserve(text.size() + 1);
    fresh += '\n';
    fresh += text;
    RawPrint(fresh);
  } else {
    RawPrint(text);
  }
}

std::string openDebugLog(const std::string& path) {
  std::string failure;
  std::FILE* file = nullptr;
  for (const std::string& name : {path, path + "2"}) {
    file = std::fopen(name.c_str(), "wb");
    if (file) break;
    failure += format("%s%s: %s", failure.empty() ? "" : "; ", name.c_str(), std::strerror(errno));
  }
  if (!file) return failure;
  std::FILE* previous = redirectDebugLog(file);
  if (previous) std::fclose(previous);
  return {};
}

bool debugLogOn() { return debugOn; }

std::FILE* redirectDebugLog(std::FILE* file) {
  std::lock_guard<std::mutex> hold(outputLock);
  std::FILE* previous = debugFile;
  debugFile = file;
  debugOn = file != nullptr;
  return previous;
}

void ConsoleEndLine() {
  std::lock_guard<std::mutex> hold(outputLock);
  if (!stdoutLineOpen) return;
  writeAll(STDOUT_FILENO, "\n");
  stdoutLineOpen = false;
}

void DebugLog(const char* tag, std::string_view text, std::string_view end) {
  if (!debugOn) return;
  long long now = calendarSeconds();
  std::string line;
  if (end.empty())
    line = format("[%9lld]%10s: %.*s", now, tag, static_cast<int>(text.size()), text.data());
  else
    line = format("[%9lld]%10s: %.*s %.*s", now, tag, static_cast<int>(text.size()), text.data(),
                  static_cast<int>(end.size()), end.data());
  for (const std::string& excluded : settings.exclude)
    if (!excluded.empty() && excluded == tag) return;
  std::lock_guard<std::mutex> hold(outputLock);
  if (!debugFile) return;
  std::fwrite(line.data(), 1, line.size(), debugFile);
  std::fflush(debugFile);
}

void closeDebugLog() {
  std::FILE* file = redirectDebugLog(nullptr);
  if (file) std::fclose(file);
}
