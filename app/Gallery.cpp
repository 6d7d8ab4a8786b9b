/*
 * Boots one engine per picture size and walks it through the menu screens, the stage looks and the
 * shipped levels, handing each state to a callback once it has been stepped. RunGallery passes a
 * callback that writes a PNG and measures its grey spread, while a log sink gathers load errors
 * into the same result. The walk leans on process-wide state: the screen size is set before the
 * engine is built, and the MenuManager and GameManager singletons are looked up only after frames
 * have run. Component types must be registered before either entry point is called.
 */
#include "app/Gallery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <tuple>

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

// Works in one pass as the root of the mean square minus the squared mean. Half black and half
// white gives sqrt(0.5 - 0.25) = 0.5, the largest possible result; no pixels gives 0, like a flat
// picture.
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
  // Rounding can push a flat picture's variance just below zero, and the clamp keeps the root from
  // becoming NaN.
  return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

void HideAll(MenuManager& mm) {
  for (auto& [name, ref] : mm.screens)
    if (Menu* m = ref.get(); m && m->onScene) m->Hide();
}

}  // namespace

std::vector<GalleryLevel> GalleryLevels(const std::string& assetsDir) {
  std::vector<GalleryLevel> out;
  std::error_code ec;
  // With the error code, a scenes folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& e : fs::directory_iterator(fs::path(assetsDir) / "scenes", ec)) {
    if (e.path().extension() != ".json") continue;
    const std::string name = e.path().stem().string();
    GalleryLevel l{name};
    // "Level_2_5" fills stage 2 and level 5 and leaves puzzle at -1. "Puzzle_7" fails the first
    // format at its first letter, so stage and level stay 0. Names that fit neither are dropped.
    if (std::sscanf(name.c_str(), "Level_%d_%d", &l.stage, &l.level) == 2 ||
        std::sscanf(name.c_str(), "Puzzle_%d", &l.puzzle) == 1)
      out.push_back(l);
  }
  // Stage levels in order, then the puzzles.
  std::sort(out.begin(), out.end(), [](const GalleryLevel& a, const GalleryLevel& b) {
    // Stage levels carry puzzle -1 and so come first. Comparing numbers puts Level_1_2 before
    // Level_1_10, which name order would not.
    return std::tuple(a.puzzle, a.stage, a.level) < std::tuple(b.puzzle, b.stage, b.level);
  });
  return out;
}

std::string GalleryLevelScene(const std::string& assetsDir, int stage) {
  const std::string shipped = "Level_" + std::to_string(stage) + "_1";
  if (fs::exists(fs::path(assetsDir) / "scenes" / (shipped + ".json"))) return shipped;
  return "Gallery";
}

void WalkGallery(const GalleryOptions& options,
                 const std::function<void(qe::Engine&, const std::string& what, const std::string& size)>& atPicture) {
  std::error_code ec;
  const std::string assets = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
  // This folder is deleted before each size and again at the end, so a caller's saveDir must hold
  // nothing worth keeping.
  const std::string save = options.saveDir.empty() ? (fs::path(options.dir) / ".save").string() : options.saveDir;
  for (const Aspect& a : kAspects) {
    fs::remove_all(save, ec);  // every size starts as a first run
    // InstallModules sizes the offscreen surface from Screen, so the size has to be in place
    // before it runs.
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
    // Leaves the loop and not the function, so the cleanup at the end still happens.
    if (!InstallModules(engine, mo)) break;
    auto picture = [&](const std::string& what) { atPicture(engine, what, a.name); };

    engine.LoadScene("Preloader", qe::LoadSceneMode::Single);
    engine.Step(240);  // boot, the menu scene, the main menu with its shutter open
    MenuManager* mm = MenuManager::instance.get();
    if (!mm) {
      qe::Log::Error("gallery: the menu scene did not come up");
      picture("boot");
      continue;
    }
    // Every registered screen on its own, over the menu backdrop.
    std::vector<std::pair<std::string, qe::Ref<Menu>>> screens = mm->screens;
    // The loop runs over a copy, so a change to mm->screens during the stepped frames cannot
    // invalidate it.
    for (auto& [name, ref] : screens) {
      HideAll(*mm);
      engine.Step(40);
      Menu* m = ref.get();
      if (!m) continue;
      Background::Set(0);
      m->Show();
      engine.Step(60);  // past the opening animation
      picture("screen_" + name);
    }
    // Each stage's level look, with the in-level bar the level brings up.
    HideAll(*mm);
    engine.Step(40);
    for (int stage = 1; stage <= 6; ++stage) {
      // Set before the load, so that code run as the scene starts finds the right stage.
      if (GameManager* gm = GameManager::instance.get()) {
        gm->currentStage = stage;
        gm->currentLevel = 1;
        gm->levelType = GameManager::TypeOfGame::Level;
      }
      Background::Set(stage);
      const std::string scene = GalleryLevelScene(assets, stage);
      if (!engine.LoadScene(scene, qe::LoadSceneMode::Additive)) continue;
      engine.Step(90);
      picture("level_stage" + std::to_string(stage));
      // The scene was added beside the menu; the frames after the request let it go before the
      // next one is pictured.
      qe::SceneManager::UnloadSceneAsync(scene);
      engine.Step(10);
    }
    // Every shipped level and daily puzzle as it opens.
    for (const GalleryLevel& l : GalleryLevels(assets)) {
      GameManager* gm = GameManager::instance.get();
      const bool puzzle = l.puzzle >= 0;
      if (gm) {
        gm->levelType = puzzle ? GameManager::TypeOfGame::Puzzle : GameManager::TypeOfGame::Level;
        if (!puzzle) gm->currentStage = l.stage, gm->currentLevel = l.level;
        else gm->currentPuzzle = l.puzzle;
      }
      if (!puzzle) Background::Set(l.stage);  // a puzzle's controller sets its world's
      if (!engine.LoadScene(l.scene, qe::LoadSceneMode::Additive)) continue;
      engine.Step(2);
      picture("first_" + l.scene);
      qe::SceneManager::UnloadSceneAsync(l.scene);
      engine.Step(10);
    }
    // Puzzles are walked last, so the type may still say Puzzle here.
    if (GameManager* gm = GameManager::instance.get()) gm->levelType = GameManager::TypeOfGame::Level;
  }
  fs::remove_all(save, ec);
  qe::Screen::Reset();
}

GalleryResult RunGallery(const GalleryOptions& options) {
  GalleryResult result;
  std::error_code ec;
  fs::create_directories(options.dir, ec);
  qe::Log::SetSink([&result](qe::LogLevel level, std::string_view line) {
    // Other errors, such as a picture that could not be written, are logged but do not count as
    // load faults.
    if (level == qe::LogLevel::Error && (line.starts_with("sprite") || line.starts_with("fonts:")))
      result.loadFaults.emplace_back(line);
  });
  qe::Log::SetEcho(true);
  WalkGallery(options, [&](qe::Engine& engine, const std::string& what, const std::string& size) {
    const std::string file = (fs::path(options.dir) / (what + "_" + size + ".png")).string();
    if (!qe::WriteScreenshot(engine, file)) {
      qe::Log::Error("gallery: could not write " + file);
      return;
    }
    result.shots.push_back({file, GreyStdDev(engine)});
  });
  // The sink refers to the local result, so it must be gone before this function returns.
  qe::Log::SetSink(nullptr);
  return result;
}
