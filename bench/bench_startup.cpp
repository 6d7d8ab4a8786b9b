// Process start to the first drawn frame of a real window: the game is started with
// `--scene Sandbox` and timed until it reports its first present on stderr. Needs DISPLAY
// (e.g. under Xvfb). Cold: a fresh data folder, so every sprite is rasterised; warm: the
// sprite cache of an earlier run is there.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Binary() {
  std::error_code ec;
  return (fs::read_symlink("/proc/self/exe", ec).parent_path() / "quillory").string();
}

// Seconds from spawn to the "first frame drawn" line; < 0 when it never came.
double TimeToFirstFrame(const std::string& saveDir) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  const std::string bin = Binary();
  std::vector<std::string> args = {bin, "--scene", "Sandbox", "--window", "1280x720", "--save-dir", saveDir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.emplace_back("QUILLORY_FIRST_FRAME_MARK=1");
  // The data folder (and so the sprite cache) of this run.
  env.emplace_back("XDG_DATA_HOME=" + saveDir + "/data");
  env.emplace_back("SDL_AUDIODRIVER=dummy");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  double seconds = -1;
  if (rc == 0) {
    std::string seen;
    char buf[512];
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 20000) > 0) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, size_t(n));
      if (seen.find("first frame drawn") != std::string::npos) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return seconds;
}

void Run(benchmark::State& state, bool warm) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY (run under Xvfb)");
    return;
  }
  const fs::path root = fs::temp_directory_path() / ("quillory-startup-" + std::to_string(getpid()));
  int run = 0;
  if (warm && TimeToFirstFrame((root / "warm").string()) < 0) state.SkipWithError("no first frame");
  for (auto _ : state) {
    const double s = TimeToFirstFrame((root / (warm ? std::string("warm") : "cold" + std::to_string(run++))).string());
    if (s < 0) {
      state.SkipWithError("the game drew no frame");
      break;
    }
    state.SetIterationTime(s);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

void BM_StartToFirstFrame_Cold(benchmark::State& s) { Run(s, false); }
void BM_StartToFirstFrame_Warm(benchmark::State& s) { Run(s, true); }
BENCHMARK(BM_StartToFirstFrame_Cold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_StartToFirstFrame_Warm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
