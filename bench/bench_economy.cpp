// The economy's per-frame costs, headless on the shipped menu scene.
//   WheelTurnFrame   one frame while the wheel of fortune turns (its tween, ten fields, the
//                    pointer's clip, the repaint step), with a coin-counter refresh of 5 live
//                    counters in the same frame; target 0.2 ms added over the bare frame
//   BareFrame        the same scene and screens with the wheel at rest and no refresh: the peer
//   CoinRefresh      the refresh alone, 5 counters, shops and rows
#include <benchmark/benchmark.h>

#include <memory>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/economy/Coins.h"
#include "game/economy/WheelMenu.h"
#include "game/progress/Progress.h"
#include "game/screens/MenuManager.h"

namespace {

std::unique_ptr<qe::Harness> WheelUp() {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  o.installers = HeadlessInstallers();
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  auto h = std::make_unique<qe::Harness>(o);
  h->Load("Preloader");
  h->StepUntil([] { return MenuManager::instance && MenuManager::instance->mainMenu && MenuManager::instance->mainMenu->onScene; }, 300);
  h->StepSeconds(1);
  MenuManager* mm = MenuManager::instance.get();
  mm->HUDMenu->Show();
  mm->wheelMenu->Show();
  if (Menu* shop = mm->GetScreen("CoinsShopMenu")) shop->Show();
  // Two more counters, so five are alive (top bar, wheel, coin shop and these).
  if (qe::GameObject* bar = h->Find("Canvas/HUDMenu/CoinBar"))
    for (int i = 0; i < 2; ++i) qe::Instantiate(bar, bar->parent());
  h->StepSeconds(0.5);
  Progress::Coins(123456);
  return h;
}

void BM_WheelTurnFrame(benchmark::State& state) {
  auto h = WheelUp();
  auto* wheel = dynamic_cast<WheelMenu*>(MenuManager::instance->wheelMenu.get());
  int frames = 0;
  for (auto _ : state) {
    if (frames++ % 200 == 0) {  // a fresh turn before the last one settles: always turning
      state.PauseTiming();
      wheel->Rotate();
      state.ResumeTiming();
    }
    economy::RefreshCoins();
    h->Step();
  }
  state.counters["counters"] = double(qe::FindObjectsOfType<Coins>().size());
}
BENCHMARK(BM_WheelTurnFrame)->Unit(benchmark::kMicrosecond);

void BM_BareFrame(benchmark::State& state) {
  auto h = WheelUp();
  for (auto _ : state) h->Step();
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond);

void BM_CoinRefresh(benchmark::State& state) {
  auto h = WheelUp();
  for (auto _ : state) economy::RefreshCoins();
  state.counters["counters"] = double(qe::FindObjectsOfType<Coins>().size());
}
BENCHMARK(BM_CoinRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
