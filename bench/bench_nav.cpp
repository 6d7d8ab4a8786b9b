// The menus, headless on the shipped menu scene.
//   LanguageSwitch      a language change and every label of every screen re-labelled
//                       (hidden screens too, as each would be when next shown); target 5 ms
//   ScreenSwapBehindCurtain  frame time of a stage-to-level-selection change: the frame whose
//                       curtain callback swaps the screens, less a plain frame of the same
//                       curtain ("added_ms"); target 1 ms; headless and drawn
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/platform/Platform.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/store/PlayerPrefs.h"
#include "game/localisation/LocalisationManager.h"
#include "game/localisation/LocalisedText.h"
#include "game/screens/BStage.h"
#include "game/screens/LevelsMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"
#include "game/screens/StageMenu.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<qe::Harness> MenuScene(bool drawn = false) {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  o.installers = HeadlessInstallers();
  if (drawn) o.installers.push_back([](qe::Engine& e) { qe::InstallOffscreen(e, 1280, 720); });
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  auto h = std::make_unique<qe::Harness>(o);
  h->Load("Preloader");
  h->StepUntil([] { return MenuManager::instance && MenuManager::instance->mainMenu && MenuManager::instance->mainMenu->onScene; }, 300);
  h->StepSeconds(1);
  return h;
}

void BM_LanguageSwitch(benchmark::State& state) {
  auto h = MenuScene();
  // Every screen shown once, so that each label has woken and holds its text widget.
  MenuManager* mm = MenuManager::instance.get();
  for (auto& [name, screen] : mm->screens)
    if (Menu* m = screen.get()) {
      m->Show();
      m->Hide();
    }
  mm->mainMenu->Show();
  h->Step();
  const std::vector<LocalisedText*> labels = qe::FindObjectsOfType<LocalisedText>(true);
  const std::vector<BStage*> plates = qe::FindObjectsOfType<BStage>(true);
  const char* langs[] = {"JA", "VI", "RU", "EN"};
  size_t i = 0;
  for (auto _ : state) {
    LocalisationManager::SetLanguage(langs[i++ % 4]);
    for (LocalisedText* t : labels) t->Refresh();
    for (BStage* p : plates) p->ManualUpdate();
  }
  state.counters["labels"] = double(labels.size() + plates.size());
}
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMicrosecond);

// The same with the daily-puzzle introduction over the main menu drawn into a 1280x720 picture:
// the switch and the one frame that lays out and rasterises the new texts, less a plain frame.
void BM_LanguageSwitchDrawn(benchmark::State& state) {
  auto h = MenuScene(true);
  MenuManager* mm = MenuManager::instance.get();
  mm->dailyMenu->Show();
  h->StepSeconds(0.5);
  const std::vector<LocalisedText*> labels = qe::FindObjectsOfType<LocalisedText>();
  const char* langs[] = {"JA", "VI", "RU", "EN", "KO", "ZH_CN", "DE", "TR"};
  size_t i = 0;
  double plainTotal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto p0 = Clock::now();
    h->Step();
    plainTotal += std::chrono::duration<double, std::milli>(Clock::now() - p0).count();
    state.ResumeTiming();
    LocalisationManager::SetLanguage(langs[i++ % 8]);
    for (LocalisedText* t : labels) t->Refresh();
    h->Step();
  }
  state.counters["labels_drawn"] = double(labels.size());
  state.counters["plain_frame_ms"] = plainTotal / double(state.iterations());
}
BENCHMARK(BM_LanguageSwitchDrawn)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ScreenSwapBehindCurtain(benchmark::State& state) {
  auto h = MenuScene(state.range(0) != 0);
  MenuManager* mm = MenuManager::instance.get();
  auto* stages = dynamic_cast<StageMenu*>(mm->stageMenu.get());
  auto* levels = dynamic_cast<LevelsMenu*>(mm->levelsMenu.get());
  mm->mainMenu->Hide();
  stages->Show();
  h->StepSeconds(1);
  double swapTotal = 0, plainTotal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Into the level selection: the curtain closes over about 30 frames, then swaps.
    stages->BT_Stage(1 + int(state.iterations() % 6));
    std::vector<double> frames;
    double swap = 0;
    for (int f = 0; f < 40; ++f) {
      const bool before = stages->onScene;
      const auto t0 = Clock::now();
      h->Step();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (before && !stages->onScene) swap = ms;
      else frames.push_back(ms);
    }
    std::sort(frames.begin(), frames.end());
    const double plain = frames[frames.size() / 2];
    swapTotal += swap;
    plainTotal += plain;
    state.SetIterationTime((swap - plain) / 1e3 > 0 ? (swap - plain) / 1e3 : 1e-9);
    // And back, outside the measure.
    h->StepSeconds(1);
    levels->sh_BT_Back();
    h->StepSeconds(1);
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  state.counters["swap_frame_ms"] = swapTotal / n;
  state.counters["plain_frame_ms"] = plainTotal / n;
  state.counters["added_ms"] = (swapTotal - plainTotal) / n;
}
// 0: headless; 1: drawn into a 1280x720 picture (the swap frame also draws the new screen).
BENCHMARK(BM_ScreenSwapBehindCurtain)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
