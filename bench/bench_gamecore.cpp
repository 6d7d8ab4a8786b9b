// The game core's costs: a level scene's load, from the game manager's call to its first frame,
// beside the menu scene that stays loaded.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/LinkedAssets.h"
#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"

namespace fs = std::filesystem;

namespace {

// A level of the usual size: a camera, a static ground and 40 bodies of two colliders each.
std::string LevelText() {
  std::string s = R"({"format": 1, "objects": [{"name": "LevelCamera", "components": [{"type": "Camera"}]},)";
  s += R"({"name": "Ground", "position": [0, -4], "components": [{"type": "Rigidbody2D", "bodyType": 2},)"
       R"({"type": "BoxCollider2D", "size": [20, 1]}]})";
  for (int i = 0; i < 40; ++i) {
    s += R"(, {"name": "Body)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 8 - 4) + ", " +
         std::to_string(i / 8) + R"(], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "size": [0.8, 0.8]},)"
         R"({"type": "CircleCollider2D"}], "children": [{"name": "Visual"}]})";
  }
  return s + "]}";
}

std::string Assets() {
  static test_support::LinkedAssets assets("quillory-bench-gamecore");
  // Its own file in place of the link to the shipped level (never written through the link).
  assets.Write("scenes/Level_1_1.json", LevelText());
  return assets.path();
}

void BM_LevelLoadToFirstFrame(benchmark::State& state) {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = Assets();
  o.installers = HeadlessInstallers();
  o.installers.push_back([](qe::Engine& e) { qe::InstallPhysics(e); });
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  qe::Harness h(o);
  h.Load("Preloader");
  h.StepUntil([] { return GameManager::instance && MenuManager::instance && MenuManager::instance->mainMenu->onScene; },
              300);
  GameManager* gm = GameManager::instance.get();
  if (!gm) {
    state.SkipWithError("the game did not boot");
    return;
  }
  gm->levelType = GameManager::TypeOfGame::Level;
  gm->currentStage = 1;
  for (auto _ : state) {
    gm->LoadLevel(1);
    h.Step(1);  // the frame that creates it and runs its first Update
    state.PauseTiming();
    if (!qe::SceneManager::GetSceneByName("Level_1_1").isLoaded()) state.SkipWithError("the level did not load");
    gm->t_ExitLevel();
    h.Step(2);
    state.ResumeTiming();
  }
  fs::remove_all(o.assetsDir);
}
BENCHMARK(BM_LevelLoadToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
