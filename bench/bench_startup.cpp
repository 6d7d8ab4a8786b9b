// Process start to the first drawn frame of a real window: the game is started with
// `--scene Sandbox` and timed until it reports its first present on stderr. Needs DISPLAY
// (e.g. under Xvfb). Cold: a fresh data folder; warm: the data folder of an earlier run is
// there (and the page cache holds the files). The peer is this program itself started with
// --bare-window: SDL's video, a 1280x720 window, a renderer, one clear and present, nothing
// else. The Paired benchmarks start the game and the bare window turn about and report the
// ratio of their medians. Back to back, SDL's start in each run ends at about the same time
// after spawn, however late it began, which hides what a program does before SDL starts; the
// Settled ones pause 0.3 s before each start, as a start from an idle desktop has it.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Binary() {
  std::error_code ec;
  return (fs::read_symlink("/proc/self/exe", ec).parent_path() / "quillory").string();
}

// Seconds from spawn to the "first frame drawn" line; < 0 when it never came.
double TimeToFirstFrame(const std::string& saveDir, bool bare = false) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::error_code ec;
  const std::string bin = bare ? fs::read_symlink("/proc/self/exe", ec).string() : Binary();
  std::vector<std::string> args = {bin, "--scene", "Sandbox", "--window", "1280x720", "--save-dir", saveDir};
  if (bare) args = {bin, "--bare-window"};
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
    // A quit that comes before SDL's wait has begun can be missed: then it is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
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

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Paired(benchmark::State& state, bool warm, bool settle = false) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY (run under Xvfb)");
    return;
  }
  const fs::path root = fs::temp_directory_path() / ("quillory-startup-" + std::to_string(getpid()));
  int run = 0;
  if (warm && TimeToFirstFrame((root / "warm").string()) < 0) state.SkipWithError("no first frame");
  TimeToFirstFrame("", true);  // the libraries in the page cache for the bare one too
  std::vector<double> game, bare;
  const auto pause = [settle] {
    if (settle) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  for (auto _ : state) {
    pause();
    const double b = TimeToFirstFrame("", true);
    pause();
    const double g = TimeToFirstFrame((root / (warm ? std::string("warm") : "cold" + std::to_string(run++))).string());
    if (g < 0 || b < 0) {
      state.SkipWithError("no first frame");
      break;
    }
    bare.push_back(b * 1000);
    game.push_back(g * 1000);
    state.SetIterationTime(g + b);
  }
  const double mg = Median(game), mb = Median(bare);
  state.counters["game_ms"] = mg;
  state.counters["bare_ms"] = mb;
  state.counters["ratio"] = mb > 0 ? mg / mb : 0;
  std::error_code ec;
  fs::remove_all(root, ec);
}

void BM_StartToFirstFrame_Cold(benchmark::State& s) { Run(s, false); }
void BM_StartToFirstFrame_Warm(benchmark::State& s) { Run(s, true); }
void BM_StartupPaired_Cold(benchmark::State& s) { Paired(s, false); }
void BM_StartupPaired_Warm(benchmark::State& s) { Paired(s, true); }
void BM_StartupPairedSettled_Cold(benchmark::State& s) { Paired(s, false, true); }
void BM_StartupPairedSettled_Warm(benchmark::State& s) { Paired(s, true, true); }
BENCHMARK(BM_StartToFirstFrame_Cold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_StartToFirstFrame_Warm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_StartupPaired_Cold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartupPaired_Warm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartupPairedSettled_Cold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartupPairedSettled_Warm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The peer: a window, a renderer and one present, as a bare SDL program makes them.
int BareWindow() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                   SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (!w) return 1;
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) return 1;
  SDL_SetRenderDrawColor(r, 48, 76, 120, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  std::fprintf(stderr, "first frame drawn\n");
  std::fflush(stderr);
  SDL_Event e;
  while (SDL_WaitEvent(&e))
    if (e.type == SDL_QUIT) break;
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--bare-window") return BareWindow();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
