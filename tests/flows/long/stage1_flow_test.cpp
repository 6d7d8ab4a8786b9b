// The whole forest stage in one headless run of the real game: a fresh start, level 1 by the
// main menu's play button, then each next level by the win screen's Next, every one won by the solution kept beside its scene, tapped through the real input
// path at its times after the level's first frame.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/progress/Progress.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"
#include "game/screens/WinMenu.h"
#include "tools/levelcheck/Solution.h"

namespace {

levelcheck::Solution ReadSolution(const std::string& level) {
  levelcheck::Solution s;
  std::ifstream in(std::string(QUILLORY_ASSETS) + "/scenes/" + level + ".solution");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  EXPECT_TRUE(levelcheck::ParseSolution(ss.str(), s, &error)) << level << ": " << error;
  return s;
}

bool On(const qe::ObjRef& o) { return o && o->activeSelf(); }

// On a phone (the level camera 2 units closer) and on a tablet.
class Stage1Flow : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { GameManager::tabletFromCommandLine = false; }
};

TEST_P(Stage1Flow, AFreshGameWinsAllTwentyFourForestLevelsOneAfterAnother) {
  GameManager::tabletFromCommandLine = GetParam();
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  o.installers = HeadlessInstallers();
  qe::Harness h(o);
  ASSERT_TRUE(h.Load("Preloader"));
  ASSERT_TRUE(h.StepUntil(
      [&] {
        MenuManager* m = MenuManager::instance.get();
        return m && m->mainMenu && m->mainMenu->onScene && !m->shutter->gameObject()->activeSelf();
      },
      600));
  GameManager* gm = GameManager::instance.get();
  MenuManager* mm = MenuManager::instance.get();
  auto* game = dynamic_cast<GameMenu*>(mm->gameMenu.get());
  auto* win = dynamic_cast<WinMenu*>(mm->winMenu.get());
  ASSERT_NE(game, nullptr);
  ASSERT_NE(win, nullptr);
  // Screens over a level that have walks of their own: the rating prompt stays postponed and
  // the daily puzzle's introduction counts as seen.
  gm->rateLater = true;
  qe::PlayerPrefs::SetInt("dailyInfo", 1);

  EXPECT_EQ(gm->isSmartphone, !GetParam());
  ASSERT_TRUE(h.Tap("Canvas/MainMenu/Content/Play"));

  int stars = 0;
  Universe* previous = nullptr;
  for (int level = 1; level <= 24; ++level) {
    const std::string name = "Level_1_" + std::to_string(level);
    SCOPED_TRACE(name);
    ASSERT_TRUE(h.StepUntil([&] { return Universe::instance && Universe::instance.get() != previous; }, 600))
        << "the level did not come";
    Universe* u = Universe::instance.get();
    previous = u;
    EXPECT_EQ(qe::SceneManager::GetActiveScene().name(), name);
    EXPECT_EQ(gm->currentLevel, level);
    ASSERT_NE(u->mainCamera.get(), nullptr);
    EXPECT_FLOAT_EQ(u->mainCamera->orthographicSize, GetParam() ? 7.f : 5.f);

    const levelcheck::Solution sol = ReadSolution(name);
    const levelcheck::Plan& plan = sol.ForThreeStars();
    size_t next = 0;
    for (int f = 0; f < 60 * 20 && !u->isWin; ++f) {
      while (next < plan.size() && plan[next].at <= f / 60.0 + 1e-9) {
        EXPECT_TRUE(qe::TapThroughInput(h.Find(plan[next].object))) << "tap on " << plan[next].object;
        ++next;
      }
      h.Step(1);
      ASSERT_FALSE(u->isLose) << "lost after " << f / 60.0 << " s";
    }
    ASSERT_TRUE(u->isWin) << "no win";
    ASSERT_TRUE(h.StepUntil([&] { return win->onScene; }, 120));
    // Stage 1's star slots: levels 1 and 2 the win alone, level 3 the item too, then all three.
    const bool item = level >= 3, timer = level >= 4;
    EXPECT_EQ(On(win->star2OnScene), item);
    EXPECT_EQ(On(win->star3OnScene), timer);
    EXPECT_EQ(win->countOfStars, 1 + int(item) + int(timer));
    stars += win->countOfStars;
    ASSERT_TRUE(h.StepUntil([&] { return On(win->buttons); }, 600));
    if (level < 24) {
      ASSERT_TRUE(h.Tap("Canvas/WinMenu/Panel/Buttons/Next"));
    }
  }
  EXPECT_EQ(stars, 67);
  EXPECT_EQ(Progress::TotalStars(1), 67);
  EXPECT_EQ(Progress::LoadLevel(1, 25, "open"), 1);
}

INSTANTIATE_TEST_SUITE_P(Devices, Stage1Flow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
