// The store under the game's load: the star count of the whole game reads 2,700 per-level keys
// (9 stages x 100 levels x 3 stars) in one call, and a frame that saves a result writes a few
// dozen keys. Targets: 2,700 reads <= 250 us, a frame of 20 writes committed <= 1 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "support/TempFolder.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/PlayerPrefs.h"

namespace {

using TempFolder = test_support::TempFolder;

// "stage_" + stage + name + level in a stack buffer, the way the game builds its keys.
struct LevelKey {
  char buf[48];
  size_t size = 0;
  LevelKey(int stage, std::string_view name, int level) {
    char* p = buf;
    p = Put(p, "stage_");
    p = std::to_chars(p, buf + sizeof buf, stage).ptr;
    p = Put(p, name);
    p = std::to_chars(p, buf + sizeof buf, level).ptr;
    size = size_t(p - buf);
  }
  std::string_view view() const { return {buf, size}; }
  static char* Put(char* p, std::string_view s) {
    for (char c : s) *p++ = c;
    return p;
  }
};

constexpr std::string_view kStars[] = {"_star1Level", "_star2Level", "_star3Level"};
constexpr std::string_view kLevelNames[] = {"_openLevel",  "_star1Level",     "_star2Level",
                                            "_star3Level", "_bestScoreLevel", "_coinsLevel"};

// A player deep into the game: 6 stages of 24 levels with every result key, plus the others.
void FillPlayedGame(qe::KeyValueStore& store) {
  for (int stage = 1; stage <= 6; ++stage) {
    for (int level = 1; level <= 25; ++level) {
      for (std::string_view name : kLevelNames) store.SetInt(LevelKey(stage, name, level).view(), level % 3 != 0);
    }
  }
  for (int i = 0; i < 300; ++i) store.SetInt("CoinCollected_1_" + std::to_string(i) + "_3-4", 1);
  store.SetInt("coins", 1234);
  store.SetString("lang", "en");
  store.Save();
}

// Every key read exists.
void FillAllStarKeys(qe::KeyValueStore& store) {
  for (int stage = 1; stage <= 9; ++stage) {
    for (int level = 1; level <= 100; ++level) {
      for (std::string_view name : kStars) store.SetInt(LevelKey(stage, name, level).view(), 1);
    }
  }
  store.Save();
}

// The game-wide star count as the game computes it: through the facade, keys built per read.
int32_t TotalStars() {
  int32_t stars = 0;
  for (int stage = 1; stage <= 9; ++stage) {
    for (int level = 1; level <= 100; ++level) {
      for (std::string_view name : kStars) stars += qe::PlayerPrefs::GetInt(LevelKey(stage, name, level).view());
    }
  }
  return stars;
}

void BM_Read2700Keys(benchmark::State& state, void (*fill)(qe::KeyValueStore&)) {
  TempFolder dir;
  auto store = qe::OpenSqliteStore(dir.path());
  fill(*store);
  qe::PlayerPrefs::Bind(store.get());
  for (auto _ : state) benchmark::DoNotOptimize(TotalStars());
  qe::PlayerPrefs::Bind(nullptr);
  state.SetItemsProcessed(state.iterations() * 2700);
}
BENCHMARK_CAPTURE(BM_Read2700Keys, PlayedGame, FillPlayedGame)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Read2700Keys, AllPresent, FillAllStarKeys)->Unit(benchmark::kMicrosecond);

void BM_CommitFrameOf20Writes(benchmark::State& state) {
  TempFolder dir;
  auto store = qe::OpenSqliteStore(dir.path());
  FillPlayedGame(*store);
  int32_t value = 0;
  for (auto _ : state) {
    ++value;
    for (int i = 0; i < 20; ++i) store->SetInt(LevelKey(1 + i % 6, "_bestScoreLevel", 1 + i).view(), value);
    store->CommitFrame();
    // Fold the log in now and then, as the pauses of a real session do.
    if (value % 2000 == 0) {
      state.PauseTiming();
      store->Save();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_CommitFrameOf20Writes)->Unit(benchmark::kMicrosecond);

// Pause and quit: the durable commit of a frame of 20 writes plus the checkpoint.
void BM_SaveOf20Writes(benchmark::State& state) {
  TempFolder dir;
  auto store = qe::OpenSqliteStore(dir.path());
  FillPlayedGame(*store);
  int32_t value = 0;
  for (auto _ : state) {
    ++value;
    for (int i = 0; i < 20; ++i) store->SetInt(LevelKey(1 + i % 6, "_bestScoreLevel", 1 + i).view(), value);
    store->Save();
  }
}
BENCHMARK(BM_SaveOf20Writes)->Unit(benchmark::kMicrosecond);

// Boot: open, check and load a played game's file.
void BM_OpenPlayedGame(benchmark::State& state) {
  TempFolder dir;
  FillPlayedGame(*qe::OpenSqliteStore(dir.path()));
  for (auto _ : state) benchmark::DoNotOptimize(qe::OpenSqliteStore(dir.path()));
}
BENCHMARK(BM_OpenPlayedGame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
