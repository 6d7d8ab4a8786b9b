// The progress counts on the SQLite store with its memory copy, as the screens call them:
// TotalStars(0) reads 2,700 keys (target <= 250 us), GetAvailable() 500 (target <= 80 us).
// Also one read of a stored moment, which the timer displays do on every query.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/TempFolder.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/DateText.h"
#include "engine/time/WallClock.h"
#include "game/progress/Progress.h"

namespace {

using TempFolder = test_support::TempFolder;

// A player deep into the game: six stages played through with most stars, and the other
// keys a store carries by then (coins collected in levels, settings).
struct PlayedGame {
  TempFolder folder;
  std::unique_ptr<qe::KeyValueStore> store;

  PlayedGame() {
    store = qe::OpenSqliteStore(folder.path());
    qe::PlayerPrefs::Bind(store.get());
    Progress::Clear();
    for (int stage = 1; stage <= 6; ++stage)
      for (int level = 1; level <= 24; ++level)
        Progress::SaveLevel(stage, level, 1, 1, level % 2, level % 3 != 0, 100 * level, 1);
    for (int i = 0; i < 300; ++i) store->SetInt("CoinCollected_1_" + std::to_string(i) + "_3-4", 1);
    Progress::Coins(1234);
    Progress::Lang("en");
    store->Save();
  }
  ~PlayedGame() { qe::PlayerPrefs::Bind(nullptr); }
};

void BM_TotalStarsOfTheGame(benchmark::State& state) {
  PlayedGame game;
  for (auto _ : state) benchmark::DoNotOptimize(Progress::TotalStars(0));
  state.counters["stars"] = Progress::TotalStars(0);
}
BENCHMARK(BM_TotalStarsOfTheGame)->Unit(benchmark::kMicrosecond);

void BM_OpenLevelsOfTheGame(benchmark::State& state) {
  PlayedGame game;
  for (auto _ : state) benchmark::DoNotOptimize(Progress::GetAvailable());
  state.counters["open"] = Progress::GetAvailable();
}
BENCHMARK(BM_OpenLevelsOfTheGame)->Unit(benchmark::kMicrosecond);

void BM_StoredMomentRead(benchmark::State& state) {
  PlayedGame game;
  qe::Culture::SetCurrent(qe::Culture::Named("en_US.UTF-8"));
  Progress::SetTimer("spin", 300);
  for (auto _ : state) benchmark::DoNotOptimize(Progress::GetTimer("spin"));
  qe::Culture::ResetCurrent();
}
BENCHMARK(BM_StoredMomentRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
