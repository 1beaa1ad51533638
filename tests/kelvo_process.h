// Runs the built kelvo executable in a fresh temporary directory with pipes on
// stdin and stdout, for end-to-end tests. POSIX only.
//
//   KelvoProcess k("[Main]\nDebugFile=kelvo.log\n");
//   k.send("protover 2");
//   EXPECT_TRUE(k.readUntil("done=1", 5000));
//   k.send("quit");
//   EXPECT_EQ(k.waitExit(5000), 0);
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifndef KELVO_EXE
#error "KELVO_EXE must name the built kelvo executable"
#endif

class KelvoProcess {
 public:
  static constexpr int kTimedOut = -1000;  // waitExit result when the child had to be killed
  static constexpr int kNotStarted = -1001;

  // book == nullptr: no book file is written (the engine reports it cannot open it).
  explicit KelvoProcess(const std::string& iniText, const char* book = "", bool start = true) {
    ::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/kelvo_e2e_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    std::filesystem::copy_file(KELVO_EXE, dir_ + "/kelvo",
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod((dir_ + "/kelvo").c_str(), 0755);
    writeFile("kelvo.ini", iniText + searchOverride());
    debugName_ = debugFileName(iniText);
    if (book != nullptr) writeFile("kelvo.book", book);
    if (start) this->start();
  }

  KelvoProcess(const KelvoProcess&) = delete;
  KelvoProcess& operator=(const KelvoProcess&) = delete;

  ~KelvoProcess() {
    closeStdin();
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      reap(true);
    }
    // The child's standard error (sanitizer reports among it) goes on to ours.
    const std::string errors = errorOutput();
    if (!errors.empty()) std::fwrite(errors.data(), 1, errors.size(), stderr);
    for (const char* report : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"})
      if (errors.find(report) != std::string::npos) ADD_FAILURE() << "sanitizer report from kelvo: " << report;
    if (outFd_ >= 0) ::close(outFd_);
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }

  // Writes a file into the process directory (before start, or to set up later reads).
  void writeFile(const std::string& name, const std::string& text) const {
    std::ofstream out(dir_ + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
  }

  bool start() {
    if (dir_.empty() || pid_ > 0) return false;
    int in[2], out[2];
    if (::pipe(in) != 0) return false;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return false;
    }
    // Everything the child needs is prepared here: after fork it only calls
    // async-signal-safe functions.
    const std::string exe = dir_ + "/kelvo";
    char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    const std::string errPath = dir_ + "/stderr.txt";
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
      return false;
    }
    if (pid == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, STDERR_FILENO);
      ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::signal(SIGPIPE, SIG_DFL);
      ::execv(exe.c_str(), argv);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    inFd_ = in[1];
    outFd_ = out[0];
    ::fcntl(inFd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(outFd_, F_SETFD, FD_CLOEXEC);
    pid_ = pid;
    return true;
  }

  // Sends one line (a newline is added). False when the pipe is closed.
  bool send(const std::string& line) { return sendRaw(line + "\n"); }

  bool sendRaw(const std::string& text) {
    if (inFd_ < 0) return false;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t n = ::write(inFd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    return true;
  }

  // Reads standard output until it contains `text` (anywhere after `from`) or the time is up.
  bool readUntil(const std::string& text, int timeoutMs, size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (output_.find(text, from) != std::string::npos) return true;
      int left = remainingMs(deadline);
      if (left <= 0 || !pump(left)) return output_.find(text, from) != std::string::npos;
    }
  }

  const std::string& output() const { return output_; }

  // Bytes sent that the child has not read yet (0 once its reader has taken everything).
  int unreadInput() const {
    int pending = 0;
    return inFd_ >= 0 && ::ioctl(inFd_, FIONREAD, &pending) == 0 ? pending : -1;
  }

  void closeStdin() {
    if (inFd_ >= 0) ::close(inFd_);
    inFd_ = -1;
  }

  // Waits for the process to end, reading its output meanwhile. Returns its exit code,
  // 128 + signal when a signal ended it, or kTimedOut (after killing it).
  int waitExit(int timeoutMs) {
    if (pid_ <= 0) return kNotStarted;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!exited_) {
      if (reap(false)) break;
      int left = remainingMs(deadline);
      if (left <= 0) {
        ::kill(pid_, SIGKILL);
        reap(true);
        timedOut_ = true;
        break;
      }
      if (!pump(left < 20 ? left : 20)) {
        // Output closed: the child is ending; poll its state briefly.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    while (pump(0)) {
    }
    return timedOut_ ? kTimedOut : exitCode_;
  }

  // Contents of a file in the process directory (empty when missing).
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // What the child wrote to standard error so far.
  std::string errorOutput() const { return dir_.empty() ? std::string() : readFile("stderr.txt"); }

  // The debug log named by DebugFile= in the ini text, or the given name.
  std::string debugLog(const std::string& name = "") const {
    return readFile(name.empty() ? debugName_ : name);
  }
  void setDebugName(const std::string& name) { debugName_ = name; }

  const std::string& dir() const { return dir_; }
  pid_t pid() const { return pid_; }

  struct Result {
    std::string out;
    int exitCode;
    std::string log;
  };

  // Starts kelvo, sends the whole script, closes stdin and waits for the end.
  // The log is the file named by DebugFile= (if any) in iniText.
  static Result runScript(const std::string& script, const std::string& iniText, int timeoutMs,
                          const char* book = "") {
    KelvoProcess k(iniText, book);
    k.sendRaw(script);
    k.closeStdin();
    int code = k.waitExit(timeoutMs);
    return Result{k.output(), code, k.debugLog()};
  }

  // KELVO_TEST_SEARCH="Style Threads" (e.g. "Modern 4") appends a Search
  // section to every settings file, so that the executable's tests run on
  // another search (under ThreadSanitizer, say). A test that pins the classic
  // search's texts or node counts asks searchChoice() which search it faces.
  struct SearchChoice {
    std::string style;  // empty: no override, the settings file's own
    int threads = 1;
  };
  static SearchChoice searchChoice() {
    SearchChoice choice;
    const char* chosen = std::getenv("KELVO_TEST_SEARCH");
    if (chosen == nullptr) return choice;
    std::istringstream words(chosen);
    words >> choice.style >> choice.threads;
    choice.threads = std::max(choice.threads, 1);
    return choice;
  }
  static std::string searchOverride() {
    const SearchChoice choice = searchChoice();
    if (choice.style.empty()) return "";
    return "\n[Search]\nStyle=" + choice.style + "\nThreads=" + std::to_string(choice.threads) + "\n";
  }

  // The value of DebugFile= in an ini text ("" when none).
  static std::string debugFileName(const std::string& iniText) {
    std::istringstream lines(iniText);
    std::string line, name;
    while (std::getline(lines, line)) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = trim(line.substr(0, eq));
      if (key == "DebugFile") name = trim(line.substr(eq + 1));
    }
    return name;
  }

 private:
  static std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
  }

  static int remainingMs(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(left.count());
  }

  // Waits up to timeoutMs for output and appends it. False when nothing more can come.
  bool pump(int timeoutMs) {
    if (outFd_ < 0) return false;
    pollfd p{outFd_, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0) return errno == EINTR;
    if (r == 0) return timeoutMs > 0;
    char buffer[4096];
    ssize_t n = ::read(outFd_, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) {
      ::close(outFd_);
      outFd_ = -1;
      return false;
    }
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  bool reap(bool block) {
    if (exited_ || pid_ <= 0) return exited_;
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    exited_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  std::string dir_;
  std::string debugName_;
  std::string output_;
  pid_t pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  bool exited_ = false;
  bool timedOut_ = false;
  int exitCode_ = -1;
};
