// What the art costs a first frame, on two cores (the process is pinned to CPUs 0 and 1).
//   FirstFrameRaster/<picture>: rasterising every sprite that screen or stage look draws, from
//     nothing (no memory copy, no disk cache), as the first frame's prefetch does. Target: 8 ms.
//   LevelOwnRaster/<level look>: the same without the stage backdrop, which the level selection
//     before it has drawn already.
//   AfterMainMenuRaster/<screen>: the same without what the main menu drew already (every other
//     screen is opened after it): what the screen's first frame rasterises along the road.
//   MainMenu_FirstFrame: the main menu's whole first frame (rasterise, upload, draw) through a
//     fresh renderer, against BareSdl_FirstFrame: a bare SDL software renderer's first frame of
//     the same size (clear and flush), in the same run.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Gallery.h"
#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Sprite.h"
#include "game/screens/MenuManager.h"
#include "support/TempFolder.h"

namespace {

using Wanted = std::vector<std::pair<std::string, int>>;

void PinToTwoCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(0, &set);
  CPU_SET(1, &set);
  sched_setaffinity(0, sizeof set, &set);
}

Wanted Unique(const Wanted& all) {
  std::set<std::pair<std::string, int>> seen(all.begin(), all.end());
  return Wanted(seen.begin(), seen.end());
}

void Raster(benchmark::State& state, Wanted wanted) {
  for (auto _ : state) {
    qe::Sprites::Clear();
    qe::Sprites::Prefetch(wanted);
  }
  long pixels = 0;
  for (auto& [name, bucket] : wanted) pixels += long(bucket) * bucket;
  state.counters["sprites"] = double(wanted.size());
  state.counters["bucketPixels"] = double(pixels);
}

// The menu scene booted at 1280x720 with the main menu up, kept for the run.
struct MainMenuRun {
  test_support::TempFolder save{"quillory-bench-look"};
  std::unique_ptr<qe::Engine> engine;
  bool ok = false;
  MainMenuRun() {
    qe::Screen::Reset();
    qe::Screen::Set(1280, 720, 96);
    qe::EngineOptions eo;
    eo.assetsDir = QUILLORY_ASSETS;
    eo.deterministic = true;
    engine = std::make_unique<qe::Engine>(eo);
    ModuleOptions mo;
    mo.headless = true;
    mo.offscreen = true;
    mo.saveDir = save.path();
    if (!InstallModules(*engine, mo)) return;
    engine->LoadScene("Preloader", qe::LoadSceneMode::Single);
    engine->Step(240);
    ok = MenuManager::instance.get() != nullptr && qe::ActiveSceneRenderer() != nullptr;
  }
};

MainMenuRun& Menu() {
  static MainMenuRun run;
  return run;
}

void BM_MainMenu_FirstFrame(benchmark::State& state) {
  if (!Menu().ok) {
    state.SkipWithError("the menu scene did not come up");
    return;
  }
  SDL_Renderer* sdl = qe::ActiveSceneRenderer()->sdl();
  int uploads = 0;
  for (auto _ : state) {
    qe::Sprites::Clear();
    qe::SceneRenderer fresh(sdl);  // no texture of any earlier frame
    fresh.DrawFrame();
    SDL_RenderFlush(sdl);
    uploads = fresh.stats().textureUploads;
  }
  state.counters["uploads"] = uploads;
}

void BM_BareSdl_FirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    SDL_SetRenderDrawColor(r, 108, 199, 255, 255);
    SDL_RenderClear(r);
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
  }
}

}  // namespace

int main(int argc, char** argv) {
  PinToTwoCores();
  RegisterGameTypes();
  qe::Log::SetEcho(false);
  // What every screen and stage look draws, found by walking the gallery once.
  std::map<std::string, Wanted> pictures;
  {
    test_support::TempFolder tmp("quillory-bench-gallery");
    GalleryOptions go;
    go.dir = tmp.path();
    go.assetsDir = QUILLORY_ASSETS;
    WalkGallery(go, [&](qe::Engine&, const std::string& what, const std::string& size) {
      // Screens and the stage looks only.
      if (!what.starts_with("screen_") && !what.starts_with("level_stage")) return;
      qe::SceneRenderer* r = qe::ActiveSceneRenderer();
      if (!r) return;
      r->RecordDrawnSprites(true);
      r->DrawFrame();
      r->RecordDrawnSprites(false);
      pictures[what + "_" + size] = Unique(r->drawnSprites());
    });
  }
  qe::Log::SetEcho(true);
  qe::Sprites::SetFolder(std::string(QUILLORY_ASSETS) + "/sprites");
  if (std::getenv("BENCH_LOOK_LIST"))  // what each picture draws, for finding the heavy art
    for (auto& [name, wanted] : pictures)
      for (auto& [sprite, bucket] : wanted) std::printf("%s %s %d\n", name.c_str(), sprite.c_str(), bucket);
  // Wall time on the two cores; the process CPU time shows how much of it is work.
  for (auto& [name, wanted] : pictures)
    benchmark::RegisterBenchmark(("FirstFrameRaster/" + name).c_str(), Raster, wanted)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->MinTime(0.5);
  // A level comes after its level selection, which has drawn the stage's backdrop already: what
  // the level's own first frame rasterises.
  for (auto& [name, wanted] : pictures) {
    if (!name.starts_with("level_stage")) continue;
    const std::string backdrop = "backdrops/stage" + name.substr(11, 1);
    Wanted own;
    for (auto& w : wanted)
      if (w.first != backdrop) own.push_back(w);
    benchmark::RegisterBenchmark(("LevelOwnRaster/" + name).c_str(), Raster, own)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->MinTime(0.5);
  }
  // Every other screen is opened after the main menu, whose sprites are textures by then: what
  // such a screen's own first frame rasterises on the way (the from-nothing figure stays above).
  for (auto& [name, wanted] : pictures) {
    const std::string size = name.substr(name.rfind('_') + 1);
    auto menu = pictures.find("screen_MainMenu_" + size);
    if (!name.starts_with("screen_") || menu == pictures.end() || menu->first == name) continue;
    Wanted own;
    for (auto& w : wanted)
      if (std::find(menu->second.begin(), menu->second.end(), w) == menu->second.end()) own.push_back(w);
    benchmark::RegisterBenchmark(("AfterMainMenuRaster/" + name).c_str(), Raster, own)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->MinTime(0.5);
  }
  benchmark::RegisterBenchmark("MainMenu_FirstFrame", BM_MainMenu_FirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1);
  benchmark::RegisterBenchmark("BareSdl_FirstFrame", BM_BareSdl_FirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
