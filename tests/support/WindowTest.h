#pragma once
// Helpers for tests that run real windows: a private X server (Xvfb picks a free display
// itself with -displayfd, so tests running side by side never share one), child processes and
// shell commands.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qe::windowtest {

inline bool InPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

class Xvfb {
 public:
  // Starts the server; display() is empty when it did not come up within 20 s.
  explicit Xvfb(const std::string& screen = "1280x720x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A child process (stdout and stderr to `logFile`; `env` entries "KEY=value" replace the
// inherited ones), ended (TERM, then KILL) when the object goes.
class Child {
 public:
  Child(std::vector<std::string> args, std::vector<std::string> env, const std::string& logFile) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (auto& kv : env) {
      const std::string key = kv.substr(0, kv.find('=') + 1);
      std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
      envStrings.push_back(kv);
    }
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Child() { Stop(); }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Runs a shell command and returns what it printed.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// The X id of the game's window on `display` (":N"), waited for up to 10 s; empty when none.
inline std::string FindGameWindow(const std::string& display) {
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = Shell("DISPLAY=" + display + " xdotool search --name '^quillory$' 2>/dev/null | head -1");
    window.erase(window.find_last_not_of("\n") + 1);
  }
  return window;
}

// A left click at window pixel (x, y), through the X server like a player's mouse.
inline void ClickWindow(const std::string& display, const std::string& window, float x, float y) {
  Shell("DISPLAY=" + display + " xdotool mousemove --window " + window + " " + std::to_string(int(x)) + " " +
        std::to_string(int(y)) + " click 1");
}

// One server for every in-process window test of this run: SDL keeps its connection to the
// display for the life of the process, so the display must outlive every test. DISPLAY points
// at it from the first call on.
inline const std::string& SharedDisplay() {
  static Xvfb server("1600x900x24");
  static const bool pointed = [] {
    if (!server.display().empty()) setenv("DISPLAY", server.display().c_str(), 1);
    return true;
  }();
  (void)pointed;
  return server.display();
}

}  // namespace qe::windowtest
