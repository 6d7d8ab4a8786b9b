// The screens around play drawn offscreen at a phone's and a tablet's shape: each step of a
// level's road (play, pause, skip dialog, the win screen's entrance and its end, the final
// screen, the top bar over the level list) changes the picture. PLAY_SHOTS=DIR keeps them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/ui/UiSystem.h"
#include "flows/play_support.h"
#include "game/screens/FinalMenu.h"

using namespace play_test;

namespace {

struct Shape {
  const char* size;
  bool tablet;
};

class Screens : public Game, public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    drawSize = GetParam().size;
    GameManager::tabletFromCommandLine = GetParam().tablet;
    int w = 0, hh = 0;
    qe::ParseWindowSize(drawSize, w, hh);
    qe::Screen::Set(w, hh, 96);
    Game::SetUp();
  }
  void TearDown() override {
    GameManager::tabletFromCommandLine = false;
    qe::Screen::Reset();
    Game::TearDown();
  }
  // Draws the frame, keeps it when asked, and checks it differs from the one before.
  void Shot(const std::string& name) {
    h->Step(1);
    int w = 0, hh = 0;
    std::vector<uint32_t> px = qe::ReadFramePixels(h->engine(), &w, &hh);
    ASSERT_FALSE(px.empty());
    if (!last.empty()) {
      EXPECT_NE(px, last) << name << " looks like the step before";
    }
    last = px;
    if (const char* dir = std::getenv("PLAY_SHOTS"))
      qe::WriteScreenshot(h->engine(), std::string(dir) + "/" + (GetParam().tablet ? "tablet_" : "phone_") + name + ".png");
  }
  std::vector<uint32_t> last;
};

TEST_P(Screens, EveryStepOfALevelsRoadChangesThePicture) {
  // Some stars already won, for the top bar.
  for (int level = 1; level <= 4; ++level) qe::PlayerPrefs::SetInt("stage_3_star1Level" + std::to_string(level), 1);
  Enter(gm->countOfStages + 1, 24);  // the last stage: pages 0 to countOfStages
  EXPECT_EQ(gm->tabletCoefWidth, GetParam().tablet ? 900 : 800);
  Shot("1_level");
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Pause"));
  h->StepSeconds(0.4);
  Shot("2_pause");
  ASSERT_TRUE(h->Tap("Canvas/PauseMenu/Panel/Resume"));
  mm->GetScreen("SkipMenu")->Show();
  h->StepSeconds(0.4);
  Shot("3_skip");
  ASSERT_TRUE(h->Tap("Canvas/SkipMenu/Panel/Close"));
  Win();
  h->StepSeconds(0.35);
  Shot("4_win_stars");
  UntilButtons();
  h->StepSeconds(0.3);
  Shot("5_win");
  ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/Buttons/Next"));
  ASSERT_TRUE(h->StepUntil([&] { return mm->finalMenu->onScene; }, 60));
  StepUntilShutterOpen();
  h->StepSeconds(0.5);
  Shot("6_final");
  // The top bar over the level list, as leaving a level shows them.
  mm->finalMenu->Hide();
  mm->HUDMenu->Show();
  mm->levelsMenu->Show();
  h->StepSeconds(1);
  Shot("7_levels");
}

// The top bar stays up over the win screen and the stage and level lists: their titles and
// buttons must sit clear of it.
void ExpectClearOfTheTopBar(qe::Harness& h, const std::vector<const char*>& parts, const std::string& shape) {
  const auto overlap = [](const qe::Rect& a, const qe::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  for (const char* bar : {"Canvas/HUDMenu/Bar", "Canvas/HUDMenu/CoinBar", "Canvas/HUDMenu/Wheel"}) {
    qe::Rect top;
    ASSERT_TRUE(qe::Ui::ScreenRect(h.Find(bar), top)) << bar;
    for (const char* part : parts) {
      qe::Rect r;
      ASSERT_TRUE(qe::Ui::ScreenRect(h.Find(part), r)) << part;
      EXPECT_FALSE(overlap(top, r)) << part << " lies under " << bar << " at " << shape;
    }
  }
}

TEST_P(Screens, TitlesLeaveTheTopBarClear) {
  Enter(1, 1);
  Win();
  UntilButtons();
  h->StepSeconds(0.5);
  ASSERT_TRUE(mm->HUDMenu->onScene);
  ExpectClearOfTheTopBar(*h, {"Canvas/WinMenu/Panel/Ribbon", "Canvas/WinMenu/Panel/Buttons/Next"}, drawSize);
  win->Hide();
  mm->levelsMenu->Show();
  h->StepSeconds(1);
  ExpectClearOfTheTopBar(*h, {"Canvas/LevelsMenu/Header"}, drawSize);
  mm->levelsMenu->Hide();
  mm->stageMenu->Show();
  h->StepSeconds(1);
  ExpectClearOfTheTopBar(*h, {"Canvas/StageMenu/Header", "Canvas/StageMenu/Home"}, drawSize);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Screens, ::testing::Values(Shape{"1280x720", false}, Shape{"1024x768", true}),
                         [](const auto& info) { return std::string(info.param.tablet ? "Tablet" : "Phone"); });

}  // namespace
