#pragma once
// Navigation tests: the whole game booted headless on the shipped assets plus the fixture
// levels, driven through the real input path (taps by object path, drags through the input
// system), with the music read back from the recording audio backend.
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/level/Background.h"
#include "game/level/Universe.h"
#include "app/GameTypes.h"
#include "game/level_support.h"
#include "game/progress/Progress.h"
#include "game/screens/LevelsMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"
#include "game/screens/StageMenu.h"

namespace nav_test {

namespace fs = std::filesystem;

// The level tests' folder of links, plus the navigation fixtures.
inline std::string NavAssets() {
  const fs::path dir = level_test::LevelAssets();
  for (const auto& e : fs::directory_iterator(fs::path(QUILLORY_FIXTURES) / "nav" / "scenes")) {
    const fs::path link = dir / "scenes" / e.path().filename();
    if (!fs::exists(fs::symlink_status(link))) fs::create_symlink(e.path(), link);
  }
  return dir.string();
}

inline std::unique_ptr<qe::Harness> MakeHarness() {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = NavAssets();
  o.installers = HeadlessInstallers();
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  return std::make_unique<qe::Harness>(o);
}

class NavFlow : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }
  void Boot() {
    h = MakeHarness();
    ASSERT_TRUE(h->Load("Preloader"));
    ASSERT_TRUE(h->StepUntil([&] { return MainMenuUp(); }, 300));
    mm = MenuManager::instance.get();
    gm = GameManager::instance.get();
    stages = dynamic_cast<StageMenu*>(mm->stageMenu.get());
    levels = dynamic_cast<LevelsMenu*>(mm->levelsMenu.get());
    ASSERT_NE(stages, nullptr);
    ASSERT_NE(levels, nullptr);
  }
  bool MainMenuUp() const {
    MenuManager* m = MenuManager::instance.get();
    return m && m->mainMenu && m->mainMenu->onScene && !m->shutter->gameObject()->activeSelf() &&
           !qe::SceneManager::GetSceneByName("Preloader").isLoaded();
  }
  bool CurtainOpen() const { return !mm->shutter->gameObject()->activeSelf(); }
  // Taps and waits for the curtain to close and open again (or `frames` at most).
  bool TapThrough(const std::string& path, int frames = 200) {
    if (!h->Tap(path)) return false;
    h->Step(3);
    return h->StepUntil([&] { return CurtainOpen(); }, frames);
  }
  void OpenLevels(int stage, int upTo) {
    for (int level = 2; level <= upTo; ++level)
      qe::PlayerPrefs::SetInt("stage_" + std::to_string(stage) + "_openLevel" + std::to_string(level), 1);
  }
  // The clip the music channel plays now ("" when stopped).
  std::string Music() {
    qe::RecordingBackend* rec = h->engine().GetSystem<qe::AudioSystem>()->recording();
    std::string clip;
    for (const qe::AudioEvent& e : rec->Events()) {
      if (e.channel != qe::AudioEvent::kMusic) continue;
      if (e.kind == qe::AudioEvent::Kind::Play) clip = e.clip;
      if (e.kind == qe::AudioEvent::Kind::Stop) clip.clear();
    }
    return clip;
  }
  // The backdrop that is on (-1: none or several).
  int Backdrop() const {
    Background* b = Background::instance.get();
    if (!b) return -1;
    int on = -1;
    for (size_t i = 0; i < b->backgrounds.size(); ++i)
      if (b->backgrounds[i] && b->backgrounds[i]->activeSelf()) {
        if (on >= 0) return -1;
        on = int(i);
      }
    return on;
  }
  qe::InputSystem& input() { return *h->engine().GetSystem<qe::InputSystem>(); }
  // A finger drag over `steps` frames, then the release (which ends the swipe).
  void Drag(qe::Vec2 from, qe::Vec2 to, int steps = 8) {
    input().InjectPointerDown(from);
    h->Step();
    for (int i = 1; i <= steps; ++i) {
      input().InjectPointerMove(from + (to - from) * (float(i) / float(steps)));
      h->Step();
    }
    input().InjectPointerUp(to);
    h->Step();
  }
  // Into the stage selection from a store with level 2 of stage 1 open.
  void ToStages() {
    OpenLevels(1, 2);
    ASSERT_TRUE(TapThrough("Canvas/MainMenu/Content/Play"));
    ASSERT_TRUE(stages->onScene);
  }
  void ToLevels(int stage) {
    ToStages();
    for (int i = 0; i < stage - 1; ++i) {
      ASSERT_TRUE(h->Tap("Canvas/StageMenu/Right"));
      h->StepSeconds(1.1);
    }
    ASSERT_EQ(stages->curToggle, stage - 1);
    ASSERT_TRUE(TapThrough("Canvas/StageMenu/Strip/Page" + std::to_string(stage - 1) + "/Stage" + std::to_string(stage) + "/Play"));
    ASSERT_TRUE(levels->onScene);
    h->StepSeconds(0.6);  // the page buttons wait half a second after the page tween starts
  }

  std::unique_ptr<qe::Harness> h;
  MenuManager* mm = nullptr;
  GameManager* gm = nullptr;
  StageMenu* stages = nullptr;
  LevelsMenu* levels = nullptr;
};

}  // namespace nav_test
