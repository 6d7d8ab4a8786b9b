// The daily puzzle from its introduction to its countdown, with the wall clock moved.
#include <gtest/gtest.h>

#include <regex>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "flows/nav_support.h"
#include "game/progress/TimerManager.h"
#include "game/screens/DailyPuzzle.h"

using namespace nav_test;

namespace {

class Daily : public NavFlow {
 protected:
  DailyPuzzle* Button() { return h->FindAny("Canvas/MainMenu/Content/DailyPuzzle")->GetComponent<DailyPuzzle>(); }
  bool On(const qe::ObjRef& o) { return o && o->activeSelf(); }
  bool Shown() { return Button()->gameObject()->activeSelf(); }
  std::string TimeText() { return Button()->text->text; }
  // Out of whatever is up, back to the main menu behind the curtain.
  void Home() {
    if (gm->inLevel) gm->t_ExitLevel();
    for (Menu* m : std::initializer_list<Menu*>{mm->gameMenu.get(), stages, levels})
      if (m && m->onScene) m->Hide();
    mm->mainMenu->Show();
    h->StepSeconds(0.7);
  }
  static constexpr int64_t kHour = 3'600'000'000LL;
};

TEST_F(Daily, TheIntroductionWaitsForEightOpenForestLevels) {
  OpenLevels(1, 7);
  ToStages();
  ASSERT_TRUE(TapThrough("Canvas/StageMenu/Home"));
  EXPECT_FALSE(mm->dailyMenu->onScene);
  EXPECT_FALSE(Shown());
  OpenLevels(1, 8);
  ASSERT_TRUE(TapThrough("Canvas/MainMenu/Content/Play"));
  ASSERT_TRUE(TapThrough("Canvas/StageMenu/Home"));
  EXPECT_TRUE(mm->dailyMenu->onScene);
  EXPECT_FALSE(Shown());  // not before the introduction has been closed
}

TEST_F(Daily, FromTheIntroductionToTheNextPuzzle) {
  OpenLevels(1, 8);
  ToStages();
  ASSERT_TRUE(TapThrough("Canvas/StageMenu/Home"));
  ASSERT_TRUE(mm->dailyMenu->onScene);
  ASSERT_TRUE(h->Tap("Canvas/DailyMenu/Panel/Ok"));
  h->Step(3);
  EXPECT_FALSE(mm->dailyMenu->onScene);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("dailyInfo"), 1);
  // The first puzzle is ready at once.
  ASSERT_TRUE(Shown());
  DailyPuzzle* b = Button();
  EXPECT_TRUE(On(b->playNow));
  EXPECT_FALSE(On(b->playNext));
  EXPECT_TRUE(On(b->newIcon));
  EXPECT_TRUE(b->button->interactable);
  EXPECT_EQ(qe::PlayerPrefs::GetString("timer_DailyPuzzle"), "");

  ASSERT_TRUE(h->Tap("Canvas/MainMenu/Content/DailyPuzzle"));
  ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 120));
  EXPECT_TRUE(qe::SceneManager::GetSceneByName("Puzzle_0").isLoaded());
  EXPECT_EQ(gm->levelType, GameManager::TypeOfGame::Puzzle);
  EXPECT_FALSE(mm->mainMenu->onScene);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("puzzleStatus"), 1);
  EXPECT_NE(qe::PlayerPrefs::GetString("timer_DailyPuzzle"), "");

  // Started, not solved: the countdown shows and the puzzle can be replayed.
  Home();
  h->clock().Advance(kHour + 500'000);  // a fraction of a second: a whole-second span reads "0"
  h->Step();
  EXPECT_TRUE(On(b->playNext));
  EXPECT_FALSE(On(b->playNow));
  EXPECT_FALSE(On(b->newIcon));
  EXPECT_TRUE(b->button->interactable);
  EXPECT_TRUE(std::regex_match(TimeText(), std::regex("22:5[89]:[0-9][0-9]"))) << TimeText();
  const std::string before = TimeText();
  h->clock().Advance(61'000'000);
  h->Step();
  EXPECT_NE(TimeText(), before);

  // Solved: the button waits for the next puzzle.
  qe::PlayerPrefs::SetInt("puzzleStatus", 2);
  h->Step();
  EXPECT_FALSE(b->button->interactable);
  EXPECT_TRUE(On(b->playNext));

  // The countdown runs out: the next puzzle is ready.
  h->clock().Advance(23 * kHour);
  h->Step();  // this repaint finds the countdown over and moves on; the next one shows it
  h->Step();
  EXPECT_EQ(qe::PlayerPrefs::GetInt("puzzleLevel"), 1);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("puzzleStatus"), 0);
  EXPECT_TRUE(On(b->playNow));
  EXPECT_TRUE(On(b->newIcon));
  EXPECT_TRUE(b->button->interactable);
}

TEST_F(Daily, APuzzleNeverStartedStaysTheCurrentOneAndTheLastOneHidesTheButton) {
  qe::PlayerPrefs::SetInt("dailyInfo", 1);
  qe::PlayerPrefs::SetString("timer_DailyPuzzle", "");
  TimerManager::instance->ResetTimer("DailyPuzzle");  // counting down, not started
  h->Step();
  ASSERT_TRUE(Shown());
  EXPECT_TRUE(On(Button()->playNext));
  h->clock().Advance(24 * kHour + 250'000);
  h->Step();
  EXPECT_EQ(qe::PlayerPrefs::GetInt("puzzleLevel"), 0);
  EXPECT_TRUE(On(Button()->playNow));
  qe::PlayerPrefs::SetInt("puzzleLevel", gm->countOfPuzzles);
  h->Step();
  EXPECT_FALSE(Shown());
}

TEST_F(Daily, ClosingTheIntroductionOverALevelGivesTheTapsBack) {
  OpenLevels(1, 13);
  OpenLevels(2, 2);
  ASSERT_GE(Progress::GetAvailable(), 13);
  ToLevels(1);
  ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Strip/Page0/Level1"));
  ASSERT_TRUE(h->StepUntil([&] { return mm->dailyMenu->onScene; }, 120));
  h->Step();
  EXPECT_FALSE(Universe::instance->canTap);
  ASSERT_TRUE(h->Tap("Canvas/DailyMenu/Panel/Ok"));
  h->Step(2);
  EXPECT_TRUE(Universe::instance->canTap);
  EXPECT_TRUE(mm->gameMenu->onScene);
  EXPECT_FALSE(mm->dailyMenu->onScene);
}

}  // namespace
