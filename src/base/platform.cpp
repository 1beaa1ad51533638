#include "base/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <ctime>

int64_t elapsedMs() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

int64_t calendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t regularFileSize(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

void executableLocation(std::string& dir, std::string& base) {
  std::string path;
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) {
    path.assign(buffer, static_cast<size_t>(n));
  } else if (::getcwd(buffer, sizeof buffer)) {
    path = std::string(buffer) + "/kelvo";
  } else {
    path = "./kelvo";
  }
  size_t slash = path.rfind('/');
  dir = path.substr(0, slash + 1);
  std::string name = path.substr(slash + 1);
  size_t dot = name.rfind('.');
  base = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}
