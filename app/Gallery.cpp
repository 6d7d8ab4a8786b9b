#include "app/Gallery.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/Modules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/platform/Platform.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameManager.h"
#include "game/level/Background.h"
#include "game/screens/Menu.h"
#include "game/screens/MenuManager.h"

namespace fs = std::filesystem;

namespace {

struct Aspect {
  const char* name;
  int width, height;
};
constexpr Aspect kAspects[] = {{"16x9", 1280, 720}, {"4x3", 1024, 768}};

double GreyStdDev(qe::Engine& engine) {
  int w = 0, h = 0;
  const std::vector<uint32_t> px = qe::ReadFramePixels(engine, &w, &h);
  if (px.empty()) return 0;
  double sum = 0, sum2 = 0;
  for (uint32_t p : px) {
    const double g = (0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255)) / 255.0;
    sum += g;
    sum2 += g * g;
  }
  const double n = double(px.size()), mean = sum / n;
  return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

void HideAll(MenuManager& mm) {
  for (auto& [name, ref] : mm.screens)
    if (Menu* m = ref.get(); m && m->onScene) m->Hide();
}

}  // namespace

std::string GalleryLevelScene(const std::string& assetsDir, int stage) {
  const std::string shipped = "Level_" + std::to_string(stage) + "_1";
  if (fs::exists(fs::path(assetsDir) / "scenes" / (shipped + ".json"))) return shipped;
  return "Gallery";
}

GalleryResult RunGallery(const GalleryOptions& options) {
  GalleryResult result;
  std::error_code ec;
  fs::create_directories(options.dir, ec);
  const std::string assets = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
  const std::string save = options.saveDir.empty() ? (fs::path(options.dir) / ".save").string() : options.saveDir;

  qe::Log::SetSink([&result](qe::LogLevel level, std::string_view line) {
    if (level == qe::LogLevel::Error && (line.starts_with("sprite") || line.starts_with("fonts:")))
      result.loadFaults.emplace_back(line);
  });
  qe::Log::SetEcho(true);

  for (const Aspect& a : kAspects) {
    fs::remove_all(save, ec);  // every size starts as a first run
    qe::Screen::Reset();
    qe::Screen::Set(a.width, a.height, 96);
    qe::Screen::SetNative(a.width, a.height);
    qe::EngineOptions eo;
    eo.assetsDir = assets;
    eo.deterministic = true;
    qe::Engine engine(eo);
    ModuleOptions mo;
    mo.headless = true;
    mo.offscreen = true;
    mo.saveDir = save;
    if (!InstallModules(engine, mo)) break;

    auto shoot = [&](const std::string& what) {
      const std::string file = (fs::path(options.dir) / (what + "_" + a.name + ".png")).string();
      if (!qe::WriteScreenshot(engine, file)) {
        qe::Log::Error("gallery: could not write " + file);
        return;
      }
      result.shots.push_back({file, GreyStdDev(engine)});
    };

    engine.LoadScene("Preloader", qe::LoadSceneMode::Single);
    engine.Step(240);  // boot, the menu scene, the main menu with its shutter open
    MenuManager* mm = MenuManager::instance.get();
    if (!mm) {
      qe::Log::Error("gallery: the menu scene did not come up");
      shoot("boot");
      continue;
    }
    // Every registered screen on its own, over the menu backdrop.
    std::vector<std::pair<std::string, qe::Ref<Menu>>> screens = mm->screens;
    for (auto& [name, ref] : screens) {
      HideAll(*mm);
      engine.Step(40);
      Menu* m = ref.get();
      if (!m) continue;
      Background::Set(0);
      m->Show();
      engine.Step(60);  // past the opening animation
      shoot("screen_" + name);
    }
    // Each stage's level look, with the in-level bar the level brings up.
    HideAll(*mm);
    engine.Step(40);
    for (int stage = 1; stage <= 6; ++stage) {
      if (GameManager* gm = GameManager::instance.get()) {
        gm->currentStage = stage;
        gm->currentLevel = 1;
        gm->levelType = GameManager::TypeOfGame::Level;
      }
      Background::Set(stage);
      const std::string scene = GalleryLevelScene(assets, stage);
      if (!engine.LoadScene(scene, qe::LoadSceneMode::Additive)) continue;
      engine.Step(90);
      shoot("level_stage" + std::to_string(stage));
      qe::SceneManager::UnloadSceneAsync(scene);
      engine.Step(10);
    }
  }
  fs::remove_all(save, ec);
  qe::Log::SetSink(nullptr);
  qe::Screen::Reset();
  return result;
}
