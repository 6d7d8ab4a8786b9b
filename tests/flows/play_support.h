#pragma once
// Whole-game runs around play: the shipped assets with the level fixtures and the scene names
// of tests/fixtures/play/aliases.txt beside the shipped scenes; boot to the main menu, enter a
// level or a daily puzzle as the selections do, win it through the owl's chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PlayCalls.h"
#include "game/screens/Shutter.h"
#include "game/screens/WinMenu.h"
#include "game/services/FirebaseManager.h"

namespace play_test {

namespace fs = std::filesystem;

// `menuEdit` rewrites the menu scene's text for runs that need another configuration.
inline std::string MakeAssets(const std::string& tag, const std::function<std::string(std::string)>& menuEdit = {}) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("play_assets_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  const fs::path shipped(QUILLORY_ASSETS);
  for (const auto& e : fs::directory_iterator(shipped))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), dir / e.path().filename());
  for (const auto& e : fs::directory_iterator(shipped / "scenes")) {
    if (menuEdit && e.path().filename() == "Menu.json") {
      std::ifstream in(e.path());
      std::stringstream ss;
      ss << in.rdbuf();
      std::ofstream(dir / "scenes" / "Menu.json") << menuEdit(ss.str());
      continue;
    }
    // The fixture levels below stand in for the shipped ones.
    const std::string file = e.path().filename().string();
    if (file.rfind("Level_", 0) == 0 || file.rfind("Puzzle_", 0) == 0) continue;
    fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
  }
  const fs::path levels = fs::path(QUILLORY_FIXTURES) / "level" / "scenes";
  for (const auto& e : fs::directory_iterator(levels)) fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
  std::ifstream aliases(fs::path(QUILLORY_FIXTURES) / "play" / "aliases.txt");
  std::string name, of;
  while (aliases >> name >> of) fs::create_symlink(levels / (of + ".json"), dir / "scenes" / (name + ".json"));
  return dir.string();
}

inline const std::string& Assets() {
  static const std::string dir = MakeAssets("default");
  static const struct Cleanup {
    fs::path d;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  } cleanup{dir};
  return dir;
}

// `drawSize` "WxH" draws every frame offscreen at that size (screenshots); empty draws nothing.
inline std::unique_ptr<qe::Harness> MakeHarness(const std::string& drawSize = "", const std::string& assets = Assets()) {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = assets;
  int w = 0, h = 0;
  if (qe::ParseWindowSize(drawSize, w, h)) {
    // The headless modules with an offscreen display, which brings the UI system.
    o.installers = {[](qe::Engine& e) { qe::InstallPhysics(e); }, [](qe::Engine& e) { qe::InstallInput(e); },
                    [w, h](qe::Engine& e) { qe::InstallOffscreen(e, w, h); },
                    [](qe::Engine& e) { qe::InstallAudio(e, true); }};
  } else {
    o.installers = HeadlessInstallers();
  }
  return std::make_unique<qe::Harness>(o);
}

inline bool On(const qe::ObjRef& o) { return o && o->activeSelf(); }
inline bool SceneLoaded(const std::string& name) { return qe::SceneManager::GetSceneByName(name).isLoaded(); }

// The game booted to its main menu with the curtain open.
class Game : public ::testing::Test {
 protected:
  void SetUp() override {
    play::RemoteDefaults::ab1 = false;
    play::RemoteDefaults::firstTimeAdsInLevel = 5;
    h = MakeHarness(drawSize);
    ASSERT_TRUE(h->Load("Preloader"));
    ASSERT_TRUE(h->StepUntil(
        [&] {
          MenuManager* m = MenuManager::instance.get();
          return m && m->mainMenu && m->mainMenu->onScene && !m->shutter->gameObject()->activeSelf() &&
                 !SceneLoaded("Preloader");
        },
        300));
    gm = GameManager::instance.get();
    mm = MenuManager::instance.get();
    game = dynamic_cast<GameMenu*>(mm->gameMenu.get());
    win = dynamic_cast<WinMenu*>(mm->winMenu.get());
    ASSERT_NE(game, nullptr);
    ASSERT_NE(win, nullptr);
    SetRemote(false, 5);
  }
  // The remote values the screens read: "ab1" and "firstTimeAdsInLevel".
  void SetRemote(bool ab1, int firstTimeAdsInLevel) {
    play::RemoteDefaults::ab1 = ab1;
    play::RemoteDefaults::firstTimeAdsInLevel = firstTimeAdsInLevel;
    if (FirebaseManager* fb = FirebaseManager::instance.get()) {
      fb->ab1 = ab1;
      fb->firstTimeAdsInLevel = firstTimeAdsInLevel;
    }
  }
  void TearDown() override {
    play::RemoteDefaults::ab1 = false;
    play::RemoteDefaults::firstTimeAdsInLevel = 5;
  }
  // As the level selection enters a level: behind the closed curtain.
  void Enter(int stage, int level) {
    mm->mainMenu->Hide();
    gm->currentStage = stage;
    gm->levelType = GameManager::TypeOfGame::Level;
    gm->LoadLevel(level);
    Started();
  }
  void EnterPuzzle(int puzzle) {
    mm->mainMenu->Hide();
    gm->levelType = GameManager::TypeOfGame::Puzzle;
    game->Show();
    gm->LoadPuzzle(puzzle);
    Started();
  }
  void Started() {
    ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 120));
    u = Universe::instance.get();
    sceneId = u->gameObject()->sceneId();
    h->StepSeconds(0.6);  // the curtain opens
  }
  // Until a new copy of the level runs (a restart), its curtain open.
  void Reloaded() {
    const uint32_t before = sceneId;
    ASSERT_TRUE(h->StepUntil([&] {
      return Universe::instance && Universe::instance->gameObject()->sceneId() != before && Universe::instance->canTap;
    }, 200));
    Started();
  }
  // The owl's chain to the win screen.
  void Win() {
    ASSERT_TRUE(h->Tap("Owl"));
    ASSERT_TRUE(h->StepUntil([&] { return win->onScene; }, 300));
  }
  // Until the win screen's buttons come up (the end of its entrance).
  void UntilButtons() { ASSERT_TRUE(h->StepUntil([&] { return On(win->buttons); }, 400)); }
  void StepUntilShutterOpen() {
    ASSERT_TRUE(h->StepUntil([&] { return !mm->shutter->gameObject()->activeSelf(); }, 200));
  }

  std::string drawSize;
  std::unique_ptr<qe::Harness> h;
  GameManager* gm = nullptr;
  MenuManager* mm = nullptr;
  GameMenu* game = nullptr;
  WinMenu* win = nullptr;
  Universe* u = nullptr;
  uint32_t sceneId = 0;
};

}  // namespace play_test
