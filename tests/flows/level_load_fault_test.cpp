// A level scene that is missing or faulty never strands the player: the fault is logged with
// the scene's name, play state is restored and the player is back on a working screen with
// the curtain open, from a level button and from Next alike.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/screens/Menu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"
#include "support/LinkedAssets.h"

namespace {

class LevelLoadFault : public ::testing::Test {
 protected:
  void SetUp() override {
    // Level_1_1 works, Level_1_2 is missing, Level_1_3 is not JSON.
    assets.Write("scenes/Level_1_1.json", R"({"format": 1, "objects": [{"name": "Level_1_1Root"}]})");
    assets.Write("scenes/Level_1_3.json", R"({"format": 1, "objects": [)");
    assets.Remove("scenes/Level_1_2.json");
    qe::Log::SetSink([this](qe::LogLevel, std::string_view line) { log.emplace_back(line); });
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = assets.path();
    o.installers = HeadlessInstallers();
    o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
    h = std::make_unique<qe::Harness>(o);
    ASSERT_TRUE(h->Load("Preloader"));
    ASSERT_TRUE(h->StepUntil([&] { return Settled(); }, 300));
    gm = GameManager::instance.get();
    mm = MenuManager::instance.get();
  }
  void TearDown() override {
    h.reset();
    qe::Log::SetSink(nullptr);
  }
  // The main menu is up and the curtain open.
  bool Settled() const {
    MenuManager* m = MenuManager::instance.get();
    return m && m->mainMenu && m->mainMenu->onScene && m->shutter && !m->shutter->gameObject()->activeSelf();
  }
  bool Logged(const std::string& part) const {
    for (const auto& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The level selection when the menu has one, else the main menu; the curtain open.
  Menu* WorkingScreen() const { return mm->levelsMenu ? mm->levelsMenu.get() : mm->mainMenu.get(); }
  void ExpectBackOnAWorkingScreen() {
    ASSERT_TRUE(h->StepUntil([&] { return WorkingScreen()->onScene && !mm->shutter->gameObject()->activeSelf(); }, 120))
        << "the curtain stayed closed";
    EXPECT_FALSE(gm->inLevel);
    EXPECT_FLOAT_EQ(qe::Time::timeScale(), 1.0f);
    EXPECT_EQ(qe::Audio::Get().IsMusicPlaying(), musicBefore);
    // The menu takes taps again: its buttons answer through the real input path.
    EXPECT_FALSE(mm->shutter->gameObject()->activeInHierarchy());
  }

  bool musicBefore = false;
  test_support::LinkedAssets assets;
  std::vector<std::string> log;
  std::unique_ptr<qe::Harness> h;
  GameManager* gm = nullptr;
  MenuManager* mm = nullptr;
};

TEST_F(LevelLoadFault, AFaultyLevelFromALevelButtonOpensTheCurtainOnTheMenu) {
  musicBefore = qe::Audio::Get().IsMusicPlaying();
  // The way a level button goes: the curtain closes, then the level loads behind it.
  mm->mainMenu->Hide();
  mm->shutter->Show([] {
    GameManager* g = GameManager::instance.get();
    g->levelType = GameManager::TypeOfGame::Level;
    g->LoadLevel(3);
  });
  ExpectBackOnAWorkingScreen();
  EXPECT_TRUE(Logged("level Level_1_3 could not be loaded: Level_1_3.json"));
}

TEST_F(LevelLoadFault, NextIntoAMissingLevelFromThePausedGameRestoresPlayAndTheMenu) {
  gm->levelType = GameManager::TypeOfGame::Level;
  gm->LoadLevel(1);
  h->Step(2);
  ASSERT_TRUE(qe::SceneManager::GetSceneByName("Level_1_1").isLoaded());
  mm->mainMenu->Hide();
  // The pause screen's buttons run at time scale 0 with the sound held.
  musicBefore = qe::Audio::Get().IsMusicPlaying();
  qe::Time::SetTimeScale(0);
  SoundManager::instance->Pause(true);
  gm->NextLevel();
  ExpectBackOnAWorkingScreen();
  EXPECT_TRUE(Logged("level Level_1_2 could not be loaded"));
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Level_1_1").IsValid());
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Level_1_2").IsValid());
  EXPECT_EQ(gm->currentLevel, 2);  // NextLevel itself still counts on
}

}  // namespace
