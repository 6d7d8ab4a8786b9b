// The level checker over every shipped level and puzzle, as the test suite runs it (two worker
// processes): solutions, three stars, thirty idle seconds, the twenty-try timing sweep, the
// views. Target: 60 s on two cores (run it as `taskset -c 0,1 build/bench_levelcheck`).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// levelcheck is built beside this program.
std::string Checker() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "levelcheck";
  return (std::filesystem::path(std::string(self, size_t(n))).parent_path() / "levelcheck").string();
}

void BM_LevelCheckAllShipped(benchmark::State& state) {
  const std::string cmd = Checker() + " --jobs 2 --assets " + QUILLORY_ASSETS + " >/dev/null 2>&1";
  for (auto _ : state) {
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("a level failed its check");
  }
}
BENCHMARK(BM_LevelCheckAllShipped)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// The report adds 200 random plans per level (the difficulty figure).
void BM_LevelCheckReport(benchmark::State& state) {
  const std::string cmd = Checker() + " --report --jobs 2 --assets " + QUILLORY_ASSETS + " >/dev/null 2>&1";
  for (auto _ : state) {
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("a level failed its check");
  }
}
BENCHMARK(BM_LevelCheckReport)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
