// The shutter and the screen registry on the shipped menu scene, timed in frames of 1/60 s.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "game/screens/MainMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/QuitMenu.h"
#include "game/screens/Shutter.h"
#include "support/TempFolder.h"

namespace {

// Steps the shipped menu scene frame by frame and checks when the curtain's alpha, active state
// and callbacks change. SetUp loads a new harness for each test and waits until the opening fade
// is over, so the shutter tests start from an open, inactive curtain. An alpha of 0 is open and 1
// is covered. The pointers to the manager and the shutter are borrowed from the loaded scene, so
// they are used only while the harness lives. The registry test at the end builds its own small
// scene instead.
class ShutterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scene files name their component types as text, so the types have to be registered before
    // Load.
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    h = std::make_unique<qe::Harness>(o);
    ASSERT_TRUE(h->Load("Menu"));
    mm = MenuManager::instance.get();
    ASSERT_NE(mm, nullptr);
    shutter = mm->shutter.get();
    ASSERT_NE(shutter, nullptr);
    // The menu comes up covered; the main menu opens the curtain at once.
    h->StepSeconds(0.6);
    ASSERT_FALSE(shutter->gameObject()->activeSelf());
  }
  float alpha() const { return shutter->screenFade->alpha; }
  // The comparison is exact: the fade has to land on 1, not just come near it.
  bool closed() const { return shutter->gameObject()->activeSelf() && alpha() == 1.0f; }

  std::unique_ptr<qe::Harness> h;
  MenuManager* mm = nullptr;
  Shutter* shutter = nullptr;
};

TEST_F(ShutterTest, RegistryHidesEveryScreenThatWasOnAndShowsTheMainMenu) {
  std::vector<std::string> names;
  for (auto& [name, screen] : mm->screens) names.push_back(name);
  // Every screen of the menu scene, each once (the list grows with the game's screens).
  for (const char* n : {"MainMenu", "StageMenu", "LevelsMenu", "GameMenu", "WinMenu", "DailyMenu", "QuitMenu",
                        "ProcessingMenu"})
    EXPECT_EQ(std::count(names.begin(), names.end(), n), 1) << n;
  EXPECT_EQ(names.front(), "MainMenu");
  EXPECT_EQ(mm->GetScreen("QuitMenu"), mm->quitMenu.get());
  EXPECT_FALSE(mm->quitMenu->gameObject()->activeSelf());
  EXPECT_FALSE(mm->processingMenu->onScene);
  EXPECT_TRUE(mm->mainMenu->onScene);
  EXPECT_TRUE(mm->mainMenu->gameObject()->activeSelf());
  // The manager holds the screen as a plain Menu; the cast is needed to reach the camera, which
  // must go on and off with the screen.
  auto* main = static_cast<MainMenu*>(mm->mainMenu.get());
  EXPECT_TRUE(main->mainMenuCamera->activeSelf());
  mm->mainMenu->Hide();
  EXPECT_FALSE(main->mainMenuCamera->activeSelf());
}

TEST_F(ShutterTest, ShowClosesInHalfASecondThenCallsBack) {
  int called = 0;
  shutter->Show([&] { ++called; }, 0);
  EXPECT_TRUE(shutter->gameObject()->activeSelf());
  EXPECT_EQ(alpha(), 0.0f);
  // 29 frames are 0.483 s, just short of the half second; two more make 0.517 s, just past it.
  h->Step(29);
  EXPECT_EQ(called, 0);
  EXPECT_GT(alpha(), 0.9f);
  h->Step(2);
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(closed());
  h->Step(30);
  EXPECT_EQ(called, 1) << "the callback runs once";
}

TEST_F(ShutterTest, ShowCompletesWhileTheGameIsPaused) {
  // With the time scale at 0 scaled time stands still, so the fade has to run on unscaled time to
  // finish in the same 31 frames.
  qe::Time::SetTimeScale(0);
  int called = 0;
  shutter->Show([&] { ++called; }, 0);
  h->Step(31);
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(closed());
}

TEST_F(ShutterTest, TwoShowsRunBothCallbacks) {
  int first = 0, second = 0;
  shutter->Show([&] { ++first; }, 0);
  h->Step(5);
  // The second call arrives five frames into the first fade and must not drop the callback still
  // waiting.
  shutter->Show([&] { ++second; }, 0);
  h->Step(40);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(closed());
}

TEST_F(ShutterTest, HideWithDelayCallsBackAtOnceAndOpensAboutHalfASecondLater) {
  shutter->Show({}, 0);
  h->Step(31);
  ASSERT_TRUE(closed());
  bool called = false;
  shutter->Hide(0.03f, [&] { called = true; }, 0);
  EXPECT_TRUE(called) << "the callback runs inside Hide";
  h->Step(2);  // 0.03 s: still fully closed
  EXPECT_EQ(alpha(), 1.0f);
  h->Step(1);
  EXPECT_LT(alpha(), 1.0f);
  // 0.53 s after the call is frame 32; one frame either side for the start of the fade.
  h->Step(28);
  // 2 + 1 + 28 = 31 frames, or 0.517 s, so the curtain is still on; three more make 0.567 s, past
  // the expected 0.53 s.
  EXPECT_TRUE(shutter->gameObject()->activeSelf());
  h->Step(3);
  EXPECT_FALSE(shutter->gameObject()->activeSelf());
  EXPECT_EQ(alpha(), 0.0f);
}

TEST_F(ShutterTest, HideOnAnOpenCurtainOnlyCallsBack) {
  int called = 0;
  shutter->Hide(0, [&] { ++called; }, 0);
  shutter->Hide(0.2f, [&] { ++called; }, 0);
  // 40 frames are 0.67 s, well beyond the 0.2 s delay, so a callback repeated after the delay
  // would be counted.
  h->Step(40);
  EXPECT_EQ(called, 2);
  EXPECT_FALSE(shutter->gameObject()->activeSelf());
}

TEST_F(ShutterTest, LogoShowsLoadingOnWhiteOtherwiseBlack) {
  ASSERT_TRUE(shutter->logo);
  shutter->isShowLogo = true;
  shutter->Show({}, 0);
  EXPECT_TRUE(shutter->logo->activeSelf());
  EXPECT_TRUE(shutter->textField->activeSelf());
  EXPECT_EQ(shutter->logo->GetComponentInChildren<qe::Text>(true)->text, "Loading");
  EXPECT_EQ(shutter->bg->color, qe::Color::White());

  // The flag is read on each Show, and the look changes inside the call: no frame is stepped
  // before the checks.
  shutter->isShowLogo = false;
  shutter->Show({}, 0);
  EXPECT_FALSE(shutter->logo->activeSelf());
  EXPECT_FALSE(shutter->textField->activeSelf());
  EXPECT_EQ(shutter->bg->color, qe::Color::Black());
}

}  // namespace

namespace {

// A scene of its own: a screen that starts off, and two screens of the same name.
TEST(MenuRegistry, OnlyScreensThatAreOnRegisterAndALaterNameReplaces) {
  RegisterGameTypes();
  const test_support::TempFolder folder("quillory-registry-assets");
  const std::string dir = folder.path();
  std::filesystem::create_directories(dir + "/scenes");
  // The temporary stream closes at the end of this statement, so the file is complete before Load
  // reads it. "@off" points at the object with that id.
  std::ofstream(dir + "/scenes/Registry.json") << R"({"format": 1, "objects": [
    {"name": "MenuManager", "components": [{"type": "MenuManager", "settingsMenu": "@off"}]},
    {"id": "first", "name": "Twin", "components": [{"type": "Menu"}]},
    {"id": "off", "name": "Settings", "active": false, "components": [{"type": "Menu"}]},
    {"id": "second", "name": "Twin", "components": [{"type": "QuitMenu"}]}]})";
  qe::HarnessOptions o;
  o.assetsDir = dir;
  qe::Harness h(o);
  ASSERT_TRUE(h.Load("Registry"));
  MenuManager* mm = MenuManager::instance.get();
  ASSERT_NE(mm, nullptr);
  // One entry is left of three screens: the inactive one does not register, and the twins share a
  // name, under which the later QuitMenu replaces the plain Menu.
  ASSERT_EQ(mm->screens.size(), 1u);
  EXPECT_EQ(mm->screens[0].first, "Twin");
  EXPECT_EQ(mm->screens[0].second->type()->name, "QuitMenu");
  EXPECT_EQ(h.Find("Twin"), nullptr) << "both twins start hidden";
  // A screen missing from the registry can still be reached through the manager's own reference,
  // and Show turns it on.
  Menu* settings = mm->settingsMenu.get();
  ASSERT_NE(settings, nullptr);
  settings->Show();
  EXPECT_TRUE(settings->gameObject()->activeInHierarchy());
  EXPECT_TRUE(settings->onScene);
  std::filesystem::remove_all(dir);
}

}  // namespace
