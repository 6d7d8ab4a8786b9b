// The win screen's first frame: the frame in which the controller finds the level won, drawn
// offscreen at 1280x720, with every sprite of the screen rasterised for the first time in the
// run (each run boots a fresh game with an empty sprite cache). The same frame without drawing
// shows what the screen's own code costs; an ordinary frame of the level, drawn, is the peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/render/Sprite.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"

namespace fs = std::filesystem;

namespace {

// A level with the item and the countdown, so the win screen shows all its slots.
const char* kLevel = R"({"format": 1, "objects": [
  {"id": "u", "name": "Universe", "components": [{"type": "Universe", "mainCamera": "@cam"}]},
  {"id": "cam", "name": "LevelCamera", "components": [{"type": "Camera", "depth": 1, "orthographicSize": 7}]},
  {"prefab": "level/Ground", "name": "Ground", "position": [0, -3], "scale": [5, 1]},
  {"prefab": "level/Elephant", "position": [2.5, -1.75]},
  {"prefab": "level/Item", "position": [-3, 2]},
  {"prefab": "level/LevelTimer", "position": [0, 5]}]})";

std::string Assets() {
  const fs::path dir = fs::temp_directory_path() / ("bench_play_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  const fs::path shipped(QUILLORY_ASSETS);
  for (const auto& e : fs::directory_iterator(shipped))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), dir / e.path().filename());
  for (const auto& e : fs::directory_iterator(shipped / "scenes"))
    fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
  // Its own file in place of the link to the shipped level (writing through the link would
  // overwrite the shipped scene).
  fs::remove(dir / "scenes" / "Level_1_5.json");
  std::ofstream(dir / "scenes" / "Level_1_5.json") << kLevel;
  return dir.string();
}

// `peer`: times an ordinary frame of the same level instead (the frame before the win).
void WinScreenFirstFrame(benchmark::State& state, bool draw, bool peer = false, bool second = false) {
  RegisterGameTypes();
  const std::string assets = Assets();
  for (auto _ : state) {
    state.PauseTiming();
    qe::Sprites::Clear();
    qe::HarnessOptions o;
    o.assetsDir = assets;
    if (draw)
      o.installers = {[](qe::Engine& e) { qe::InstallPhysics(e); }, [](qe::Engine& e) { qe::InstallInput(e); },
                      [](qe::Engine& e) { qe::InstallOffscreen(e, 1280, 720); },
                      [](qe::Engine& e) { qe::InstallAudio(e, true); }};
    else
      o.installers = HeadlessInstallers();
    auto h = std::make_unique<qe::Harness>(o);
    h->Load("Preloader");
    h->StepUntil([] { return MenuManager::instance && MenuManager::instance->mainMenu->onScene; }, 300);
    GameManager* gm = GameManager::instance.get();
    if (!gm) {
      state.SkipWithError("the game did not boot");
      return;
    }
    MenuManager::instance->mainMenu->Hide();
    gm->levelType = GameManager::TypeOfGame::Level;
    gm->currentStage = 1;
    gm->LoadLevel(5);
    h->StepUntil([] { return Universe::instance && Universe::instance->canTap; }, 120);
    h->StepSeconds(0.7);  // the curtain is open
    Universe* u = Universe::instance.get();
    if (peer) {
      state.ResumeTiming();
      h->Step(1);
      state.PauseTiming();
      h.reset();
      state.ResumeTiming();
      continue;
    }
    u->itemCollected = true;
    u->isWin = true;  // as the elephant sets it
    if (second) h->Step(1);
    state.ResumeTiming();
    h->Step(1);  // the controller finds the win and shows the screen, which is drawn
    state.PauseTiming();
    if (!MenuManager::instance->winMenu->onScene) state.SkipWithError("no win screen");
    h.reset();
    state.ResumeTiming();
  }
  fs::remove_all(assets);
}

void BM_WinScreenFirstFrameDrawn(benchmark::State& state) { WinScreenFirstFrame(state, true); }
void BM_WinScreenFirstFrameHeadless(benchmark::State& state) { WinScreenFirstFrame(state, false); }
void BM_LevelFrameDrawn(benchmark::State& state) { WinScreenFirstFrame(state, true, true); }
BENCHMARK(BM_LevelFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(15);
void BM_WinScreenSecondFrameDrawn(benchmark::State& state) { WinScreenFirstFrame(state, true, false, true); }
BENCHMARK(BM_WinScreenSecondFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_WinScreenFirstFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_WinScreenFirstFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
