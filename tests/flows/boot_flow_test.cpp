// The whole game headless: boot from "Preloader" into the menu scene, then the game manager's
// level flow on small test levels, as the level and win screens will drive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/time/WallClock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/localisation/LocalisationManager.h"
#include "support/LinkedAssets.h"
#include "game/screens/MenuManager.h"
#include "game/screens/QuitMenu.h"
#include "game/screens/Shutter.h"

namespace fs = std::filesystem;

namespace {

// The shipped assets with three tiny level scenes beside the real ones.
std::string AssetsWithTestLevels() {
  // A function-local static, so the folder is made on the first call and shared by the tests that
  // run later in this process.
  static test_support::LinkedAssets assets("quillory-boot-assets");
  // The initialiser runs once, with the static it fills, so the three scenes are written on the
  // first call only. Each has a root named after its file, for example "Level_1_1Root" with one
  // child "Ground".
  static const bool written = [] {
    for (const std::string name : {"Level_1_1", "Level_1_2", "Puzzle_3"})
      assets.Write("scenes/" + name + ".json",
                   R"({"format": 1, "objects": [{"name": ")" + name + R"(Root", "children": [{"name": "Ground"}]}]})");
    return true;
  }();
  (void)written;
  return assets.path();
}

// True only once the scene has finished loading. The tests use IsValid() instead when they ask
// whether a scene of that name exists at all: during a load it is valid a frame before it is
// loaded.
bool SceneLoaded(const char* name) { return qe::SceneManager::GetSceneByName(name).isLoaded(); }

// Each test gets its own harness from SetUp, but nothing is loaded yet: gm and mm stay null until
// Boot() has succeeded, so a test calls Boot() before EnterLevel() or ShutterOpen().
class GameFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = AssetsWithTestLevels();
    o.installers = HeadlessInstallers();
    o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });  // once, whoever asks first
    h = std::make_unique<qe::Harness>(o);
  }
  // From the boot scene to the main menu with the curtain open.
  void Boot() {
    // A failed ASSERT in a helper returns from the helper only, not from the test. After a failed
    // boot the test body goes on with gm and mm still null.
    ASSERT_TRUE(h->Load("Preloader"));
    ASSERT_TRUE(h->StepUntil([&] { return MainMenuUp(); }, 300));
    gm = GameManager::instance.get();
    mm = MenuManager::instance.get();
  }
  // Asks MenuManager::instance rather than mm, because Boot() polls this before mm is set. The
  // null checks come first since the menu scene may not exist yet, and the boot scene must be gone
  // as well.
  bool MainMenuUp() const {
    MenuManager* m = MenuManager::instance.get();
    return m && m->mainMenu && m->mainMenu->onScene && m->shutter && !m->shutter->gameObject()->activeSelf() &&
           !SceneLoaded("Preloader");
  }
  bool ShutterOpen() const { return !mm->shutter->gameObject()->activeSelf(); }
  // A level entered the way the level selection enters it (the curtain is already closed there).
  void EnterLevel(int level) {
    gm->levelType = GameManager::TypeOfGame::Level;
    gm->LoadLevel(level);
    // One frame is enough for the small scene to load. Only levels 1 and 2 of stage 1 have a test
    // scene.
    h->Step(1);
    ASSERT_TRUE(SceneLoaded(("Level_1_" + std::to_string(level)).c_str()));
  }

  // Owns the whole game. The two pointers below are borrowed from objects living in it.
  std::unique_ptr<qe::Harness> h;
  GameManager* gm = nullptr;
  MenuManager* mm = nullptr;
};

TEST_F(GameFlow, BootEndsOnTheMainMenuWithTheMenuSceneAndWithoutTheBootScene) {
  Boot();
  // Boot cue, background load, then the curtain's half second: bench/boot_time.sh runs this many.
  const int64_t frames = qe::Time::frameCount();
  RecordProperty("frames_to_main_menu", int(frames));
  // Frames run at 60 a second here, so 45 of them are 0.75 s.
  EXPECT_LE(frames, 45);
  ASSERT_NE(gm, nullptr);
  ASSERT_NE(mm, nullptr);
  EXPECT_TRUE(SceneLoaded("Menu"));
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Preloader").IsValid());
  EXPECT_EQ(gm->currentStage, 1);
  EXPECT_EQ(gm->countOfRestarts, 0);
  EXPECT_FALSE(gm->inLevel);
  EXPECT_FALSE(mm->quitMenu->onScene);
  EXPECT_FALSE(mm->processingMenu->onScene);
  EXPECT_FALSE(qe::PlayerPrefs::GetString("rateMenu_time").empty());
  // The managers outlive the menu scene's own objects.
  EXPECT_NE(gm->gameObject()->sceneId(), qe::SceneManager::GetSceneByName("Menu").id);
}

TEST_F(GameFlow, BootSceneWritesTheCreditsLineWithThisYear) {
  ASSERT_TRUE(h->Load("Preloader"));
  qe::GameObject* credits = h->Find("Preloader/Credits");
  // Must be read before the boot goes on, since the credits object belongs to the boot scene and
  // disappears with it.
  ASSERT_NE(credits, nullptr);
  const std::string year = std::to_string(qe::Clock::NowLocal().year);
  const std::string text = credits->GetComponent<qe::Text>()->text;
  ASSERT_GE(text.size(), year.size());
  // The year is looked for between a hyphen and a space, so 2030 has to appear as "-2030 ", the
  // end of a range of years with more text after it.
  EXPECT_NE(text.find("-" + year + " "), std::string::npos) << text;
  // Let the boot finish: its load poll is still waiting.
  EXPECT_TRUE(h->StepUntil([&] { return MainMenuUp(); }, 300));
}

TEST_F(GameFlow, LoadLevelLoadsTheSceneBesideTheMenu) {
  Boot();
  EnterLevel(1);
  EXPECT_TRUE(gm->inLevel);
  EXPECT_EQ(gm->currentLevel, 1);
  EXPECT_EQ(gm->activeScene.name(), "Level_1_1");
  EXPECT_TRUE(SceneLoaded("Menu"));
  // Loading only records the level in gm->activeScene. The engine's own active scene is checked
  // after this separate call.
  gm->SetActiveScene();
  EXPECT_EQ(qe::SceneManager::GetActiveScene().name(), "Level_1_1");
}

TEST_F(GameFlow, RestartClosesUnloadsPollsAndLoadsTheSameLevelAgain) {
  Boot();
  EnterLevel(1);
  // Kept so that the reload can be told from the old scene: both have the same name, but a scene
  // loaded anew gets a new id.
  const uint32_t before = qe::SceneManager::GetSceneByName("Level_1_1").id;
  gm->RestartLevel();
  // The curtain closes over 0.5 s; the level stays until it is covered.
  h->Step(29);
  EXPECT_TRUE(SceneLoaded("Level_1_1"));
  EXPECT_EQ(gm->countOfRestarts, 0);
  h->Step(1);
  ASSERT_EQ(gm->countOfRestarts, 1);
  ASSERT_FALSE(qe::SceneManager::GetSceneByName("Level_1_1").IsValid()) << "the unload has started";
  // The first poll 0.1 s later finds it unloaded and loads the level again.
  int frames = 0;
  // The limit of 60 frames ends the loop if the poll never loads anything, and the count below
  // then reports it.
  while (!qe::SceneManager::GetSceneByName("Level_1_1").IsValid() && frames < 60) {
    h->Step(1);
    ++frames;
  }
  // 0.1 s at 60 frames a second.
  EXPECT_EQ(frames, 6);
  // The loop stopped as soon as the scene was valid; it takes one more frame to be loaded.
  h->Step(1);
  EXPECT_TRUE(SceneLoaded("Level_1_1"));
  EXPECT_NE(qe::SceneManager::GetSceneByName("Level_1_1").id, before);
  EXPECT_TRUE(gm->inLevel);
  EXPECT_TRUE(h->StepUntil([&] { return ShutterOpen(); }, 40)) << "the curtain opens again";
}

TEST_F(GameFlow, AnUnloadStillRunningIsPolledAgainEveryTenthOfASecond) {
  Boot();
  EnterLevel(1);
  qe::AsyncOperation pending;  // an unload that takes its time
  // Starts the polling coroutine by hand with an operation the test controls, so the moment the
  // unload completes is known exactly. Level_1_1 itself is never unloaded here.
  gm->StartCoroutine(gm->CheckIfUnloaded(pending));
  // 15 frames take in the polls at frames 6 and 12, which both find the operation unfinished.
  // Completed at frame 15, it is noticed by the poll at frame 18, hence the difference of 3.
  h->Step(15);  // 0.25 s
  pending.state()->done = true;
  const int64_t start = qe::Time::frameCount();
  // The reload adds a scene beside the level still loaded, so a changed count marks the frame in
  // which the poll let it through.
  const size_t scenes = qe::SceneManager::sceneCount();
  while (qe::SceneManager::sceneCount() == int(scenes) && qe::Time::frameCount() - start < 60) h->Step(1);
  // Polls at 0.1, 0.2 and 0.3 s: the third one, 3 frames after the work was done, loads.
  EXPECT_EQ(qe::Time::frameCount() - start, 3);
}

TEST_F(GameFlow, NextLevelResetsTheCounterAndLoadsTheFollowingLevel) {
  Boot();
  EnterLevel(1);
  // Any value other than -1 would do; it shows that the counter is really reset and not just left
  // alone.
  gm->countOfRestarts = 4;
  gm->NextLevel();
  ASSERT_TRUE(h->StepUntil([&] { return SceneLoaded("Level_1_2"); }, 120));
  // The reset value is -1, not 0, because a restart adds one: the first replay afterwards counts
  // as 0.
  EXPECT_EQ(gm->countOfRestarts, -1);
  EXPECT_EQ(gm->currentLevel, 2);
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Level_1_1").IsValid());
  EXPECT_TRUE(h->StepUntil([&] { return ShutterOpen(); }, 40));
}

TEST_F(GameFlow, LeavingTwiceUnloadsOnce) {
  Boot();
  EnterLevel(1);
  gm->t_ExitLevel();
  EXPECT_FALSE(gm->inLevel);
  EXPECT_EQ(gm->countOfRestarts, -1);
  h->Step(2);
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Level_1_1").IsValid());
  // The same scene loaded again by other means is left alone by a second exit.
  qe::SceneManager::LoadScene("Level_1_1", qe::LoadSceneMode::Additive);
  h->Step(1);
  gm->t_ExitLevel();
  h->Step(2);
  EXPECT_TRUE(SceneLoaded("Level_1_1"));
}

TEST_F(GameFlow, PuzzlesUseTheirOwnSceneAndRestartTheSamePuzzle) {
  Boot();
  gm->levelType = GameManager::TypeOfGame::Puzzle;
  gm->LoadPuzzle(3);
  h->Step(1);
  ASSERT_TRUE(SceneLoaded("Puzzle_3"));
  EXPECT_EQ(gm->AnalyticsLevelName(), "Puzzle_3");
  gm->NextLevel();
  // Puzzle_3 is already loaded when the wait begins, so the scene alone would end it before
  // NextLevel() had done anything. The counter at -1 shows that the change has gone through.
  ASSERT_TRUE(h->StepUntil([&] { return gm->countOfRestarts == -1 && SceneLoaded("Puzzle_3"); }, 120));
  EXPECT_EQ(gm->currentPuzzle, 3);
  gm->t_ExitLevel();
  h->Step(2);
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Puzzle_3").IsValid());
}

TEST_F(GameFlow, RestartCounterFromAFreshStartAndAfterAReset) {
  Boot();
  EnterLevel(1);
  for (int i = 0; i < 5; ++i) {
    gm->RestartLevel();
    // All three conditions are needed: right after the call the old level is still loaded, and the
    // counter changes before the level is back and the curtain open. The next restart must begin
    // from a settled state.
    ASSERT_TRUE(h->StepUntil([&] { return gm->countOfRestarts == i + 1 && SceneLoaded("Level_1_1") && ShutterOpen(); }, 120))
        << "restart " << i + 1;
  }
  EXPECT_EQ(gm->countOfRestarts, 5);
  gm->ResetCountOfRestarts();
  EXPECT_EQ(gm->countOfRestarts, -1);
  gm->RestartLevel();
  ASSERT_TRUE(h->StepUntil([&] { return SceneLoaded("Level_1_1") && ShutterOpen(); }, 120));
  EXPECT_EQ(gm->countOfRestarts, 0) << "a replay after the win screen starts again from 0";
  EXPECT_FALSE(gm->shouldShowSkipLevel()) << "no rewarded advertisement is ready";
}

TEST_F(GameFlow, DailyPuzzleAdvancesOnlyAfterTheCurrentOneWasStarted) {
  Boot();
  std::vector<std::string> lines;
  // The sink keeps a reference to the local vector, so it has to be removed before the test
  // returns. The loop uses EXPECT and not ASSERT so that the last line is reached even after a
  // failure.
  qe::Log::SetSink([&](qe::LogLevel, std::string_view line) { lines.emplace_back(line); });
  struct Case {
    int status, level, expectLevel;
  };
  // Status 0 leaves the level at 4, while 1 and 2 move it on by one (4 to 5, 0 to 1). The logged
  // line names level + 1 in every case, so with status 0 it says 5 though 4 is kept.
  for (const Case c : {Case{0, 4, 4}, Case{1, 4, 5}, Case{2, 0, 1}}) {
    qe::PlayerPrefs::SetInt("puzzleStatus", c.status);
    qe::PlayerPrefs::SetInt("puzzleLevel", c.level);
    lines.clear();
    gm->DailyPuzzleIsReady();
    EXPECT_EQ(qe::PlayerPrefs::GetInt("puzzleLevel"), c.expectLevel) << "status " << c.status;
    // The status goes back to 0 each time, so a second call without a new start would not advance
    // again.
    EXPECT_EQ(qe::PlayerPrefs::GetInt("puzzleStatus"), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"Timer is finished - next level is " + std::to_string(c.level + 1)});
  }
  qe::Log::SetSink(nullptr);
}

TEST_F(GameFlow, ProcessingScreenShownAndHiddenInOneFrameEndsHidden) {
  Boot();
  qe::Time::SetTimeScale(0);  // an advertisement pauses the game
  gm->HalfMenu_Show();
  EXPECT_TRUE(mm->processingMenu->onScene);
  gm->HalfMenu_Hide();
  EXPECT_TRUE(mm->processingMenu->onScene) << "hiding only starts the closing animation";
  // The time scale is still 0, so the panel can only close if its animation runs on real time.
  h->StepSeconds(0.5);
  EXPECT_FALSE(mm->processingMenu->onScene);
  EXPECT_FALSE(mm->processingMenu->gameObject()->activeSelf());
}

TEST_F(GameFlow, BackKeyOpensOneQuitDialogWhoseButtonsWorkWhileTheGameIsPaused) {
  Boot();
  qe::Time::SetTimeScale(0);
  Menu* quit = mm->quitMenu.get();
  qe::Input::PressBack();
  h->Step(1);
  ASSERT_TRUE(quit->onScene);
  h->Step(10);
  qe::Input::PressBack();  // while it is up: nothing more opens
  h->Step(10);
  EXPECT_TRUE(quit->onScene);
  EXPECT_EQ(qe::FindObjectsOfType<QuitMenu>().size(), 1u);
  auto* close = quit->gameObject()->Find("Panel/Close")->GetComponent<qe::Button>();
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->Click());
  h->StepSeconds(0.4);
  EXPECT_FALSE(quit->onScene) << "the closing clip runs in real time";
  EXPECT_FALSE(quit->gameObject()->activeSelf());
  EXPECT_FALSE(h->engine().quitRequested());

  qe::Input::PressBack();
  h->Step(20);
  ASSERT_TRUE(quit->onScene);
  // A local object, so it is bound only around the click and unbound before it goes out of scope.
  qe::ScriptedPlatform device;  // the quit goes through the platform, which hears of it
  qe::Platform::Bind(&device);
  EXPECT_TRUE(quit->gameObject()->Find("Panel/Ok")->GetComponent<qe::Button>()->Click());
  qe::Platform::Bind(nullptr);
  EXPECT_EQ(quit->ani->GetInteger("state"), 1) << "the dialog closes as the game quits";
  EXPECT_TRUE(h->engine().quitRequested());
  EXPECT_EQ(device.quits, 1);
}

TEST_F(GameFlow, TheQuitDialogAsksInThePlayersLanguageAndItsButtonsAnswerTaps) {
  Boot();
  LocalisationManager::SetLanguage("JA");
  qe::Input::PressBack();
  h->StepSeconds(0.4);
  Menu* quit = mm->quitMenu.get();
  ASSERT_TRUE(quit->onScene);
  const std::string asked = h->Find("Canvas/QuitMenu/Panel/Description")->GetComponent<qe::Text>()->text;
  EXPECT_EQ(asked, LocalisationManager::GetValue("quit"));
  // The check above would also pass if the lookup fell back to English on both sides; this one
  // proves that the text was translated.
  EXPECT_NE(asked, "Do you really want to quit?");
  // The setter is static and not tied to this fixture, so the language is put back here.
  LocalisationManager::SetLanguage("EN");
  ASSERT_TRUE(h->Tap("Canvas/QuitMenu/Panel/Close"));
  h->StepSeconds(0.4);
  EXPECT_FALSE(quit->onScene);
  EXPECT_FALSE(h->engine().quitRequested());
}

}  // namespace
