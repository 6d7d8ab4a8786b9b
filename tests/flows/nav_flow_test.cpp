// The road through the menus, headless with the fixture levels: main menu, stage strip, level
// pages, a level and back home, through the real input path.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "flows/nav_support.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/Progress.h"
#include "game/screens/BToggle.h"
#include "game/screens/LevelButton.h"

using namespace nav_test;

namespace {

// Each test boots a fresh game through the NavFlow fixture, so the screens are reached by tapping
// from the main menu and no test relies on another's position. Progress is written to the store
// first, then the helpers ToStages and ToLevels walk to the screen under test. A tap only starts a
// transition, so the tests step frames until a tween or the curtain has finished before they read
// the menus' public fields. Music and backdrop are read back through the fixture as the outward
// signs of where the player is.
bool Loaded(const char* scene) { return qe::SceneManager::GetSceneByName(scene).isLoaded(); }
// A null object counts as off, so only a true result proves that the object exists.
bool On(qe::GameObject* go) { return go && go->activeSelf(); }

TEST_F(NavFlow, AFirstStartPlaysLevelOneOfTheForestStraightAway) {
  ASSERT_TRUE(h->Tap("Canvas/MainMenu/Content/Play"));
  // The instance is tested first because this condition runs every frame, including those before
  // the level has created its Universe.
  ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 120));
  EXPECT_TRUE(Loaded("Level_1_1"));
  EXPECT_EQ(gm->currentStage, 1);
  EXPECT_EQ(gm->currentLevel, 1);
  EXPECT_TRUE(gm->inLevel);
  EXPECT_EQ(Music(), "musicForest");
  EXPECT_FALSE(mm->mainMenu->onScene);
  EXPECT_FALSE(stages->onScene);
  EXPECT_FALSE(levels->onScene);
}

TEST_F(NavFlow, WithLevelTwoOpenPlayShowsTheStripAndTheArrowsStopAtItsEnds) {
  // ToStages marks level 2 of stage 1 open before it taps Play. That entry is what makes Play lead
  // to the strip instead of straight into level 1.
  ToStages();
  EXPECT_FALSE(mm->mainMenu->onScene);
  EXPECT_EQ(stages->countOfStages, 5);  // six pages, 0 to 5
  qe::GameObject* left = stages->leftButton.get();
  qe::GameObject* right = stages->rightButton.get();
  EXPECT_FALSE(On(left));
  EXPECT_TRUE(On(right));
  for (int page = 1; page <= 5; ++page) {
    ASSERT_TRUE(h->Tap("Canvas/StageMenu/Right"));
    h->StepSeconds(1.1);
    EXPECT_EQ(stages->curToggle, page);
    // Pages are 800 units apart and the strip moves left, so page 3 rests at -2400 and page 5 at
    // -4000. The 1.1 seconds before this let the tween settle.
    EXPECT_NEAR(stages->stageMenu->transform.localPosition().x, -800.0f * page, 0.5f);
  }
  EXPECT_TRUE(On(left));
  EXPECT_FALSE(On(right));
  // Only the current page's dot is lit.
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(stages->toggles[size_t(i)]->GetComponent<BToggle>()->isOn(), i == 5);
  // Called directly because the right arrow is already off on the last page and offers nothing to
  // tap.
  stages->MoveRight();  // past the end: the page stays and the strip re-centres
  EXPECT_EQ(stages->curToggle, 5);
  // Dots count from 0 like the pages, so this one jumps from page 5 to page 2, the page that holds
  // Stage3.
  ASSERT_TRUE(h->Tap("Canvas/StageMenu/Dots/Dot2"));
  h->StepSeconds(1.1);
  EXPECT_EQ(stages->curToggle, 2);
  EXPECT_TRUE(On(left));
  EXPECT_TRUE(On(right));
  // Titles and pictures of every plate; nothing locked.
  for (int n = 1; n <= 6; ++n) {
    const std::string plate = "Canvas/StageMenu/Strip/Page" + std::to_string(n - 1) + "/Stage" + std::to_string(n);
    EXPECT_EQ(h->FindAny(plate + "/Title")->GetComponent<qe::Text>()->text, LocalisationManager::GetValue("part_" + std::to_string(n)));
    EXPECT_EQ(h->FindAny(plate + "/Picture")->GetComponent<qe::Image>()->sprite.name, "stages/stage" + std::to_string(n));
    EXPECT_FALSE(On(h->FindAny(plate + "/Lock")));
  }
}

struct StageCase {
  int stage;
  const char* music;
};
// NavFlow is a plain test fixture, so the parameter comes from the added interface and the same
// fixture still serves the TEST_F cases.
class StageMusic : public NavFlow, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageMusic, EachPlateLeadsToItsLevelsWithItsMusicAndBackdrop) {
  const StageCase c = GetParam();
  ToLevels(c.stage);
  EXPECT_FALSE(stages->onScene);
  EXPECT_EQ(gm->currentStage, c.stage);
  EXPECT_EQ(Music(), c.music);
  // The stage number doubles as the backdrop's index, with 0 for the menus. Backdrop() gives -1
  // when none or several are on, so equality also proves that exactly one is showing.
  EXPECT_EQ(Backdrop(), c.stage);
  // Back to the strip: the menu music and backdrop; the strip keeps its page.
  ASSERT_TRUE(TapThrough("Canvas/LevelsMenu/Back"));
  EXPECT_TRUE(stages->onScene);
  EXPECT_FALSE(levels->onScene);
  EXPECT_EQ(Music(), "musicMenu");
  EXPECT_EQ(Backdrop(), 0);
  EXPECT_EQ(stages->curToggle, c.stage - 1);
  // And home.
  ASSERT_TRUE(TapThrough("Canvas/StageMenu/Home"));
  EXPECT_TRUE(mm->mainMenu->onScene);
  EXPECT_FALSE(stages->onScene);
  // Going home puts the current stage back to 1, whichever stage was visited.
  EXPECT_EQ(gm->currentStage, 1);
}

// The generated test names end in the row's index, which is one less than the stage: /0 is stage
// 1.
INSTANTIATE_TEST_SUITE_P(Stages, StageMusic,
                         ::testing::Values(StageCase{1, "musicForest"}, StageCase{2, "musicDesert"},
                                           StageCase{3, "musicIsland"}, StageCase{4, "musicWinter"},
                                           StageCase{5, "musicHalloween"}, StageCase{6, "musicMoon"}));

TEST_F(NavFlow, StagesPastTheSixthKeepOrChangeTheMusicAsTabled) {
  ToStages();
  // The strip has plates for six stages only, so higher numbers are passed to the handler
  // directly. The music is read before any frame is stepped, so it has to change within the call.
  stages->BT_Stage(7);
  EXPECT_EQ(Music(), "musicForest");
  h->StepSeconds(1);
  // Going back restores the menu music. Without that, stage 8 would be heard with the forest clip
  // that stage 7 started.
  levels->BT_Back();
  h->StepSeconds(1);
  stages->BT_Stage(8);  // no music of its own: the menu music plays on
  EXPECT_EQ(Music(), "musicMenu");
}

TEST_F(NavFlow, LevelButtonsShowOpenLockedAndStarsAndTheForestsFewerSlots) {
  OpenLevels(1, 5);
  Progress::SaveLevel(1, 1, 1, 1, 0, 0, 0, 0);
  // The fifth and sixth arguments come back as s2 and s3 in the table below: level 3 stores 0 and
  // 1, so its second star is dark and its third is lit.
  Progress::SaveLevel(1, 3, 1, 1, 0, 1, 0, 0);
  Progress::SaveLevel(1, 4, 1, 1, 1, 1, 0, 0);
  ToLevels(1);
  auto button = [&](int n) {
    // Twelve levels share a page, and integer division finds it: level 12 gives 11 / 12 = 0, level
    // 13 gives 1.
    const int page = (n - 1) / 12;
    return h->FindAny("Canvas/LevelsMenu/Strip/Page" + std::to_string(page) + "/Level" + std::to_string(n))->GetComponent<LevelButton>();
  };
  // The slots say whether a place for star 2 or 3 exists on the button, and s1 to s3 whether each
  // star is lit. The two are independent: level 5 has both slots and no stars.
  struct Row {
    int level;
    bool open, slot2, slot3, s1, s2, s3;
  };
  // Slots follow the level number and not the lock: levels 1 and 2 have neither extra slot, level
  // 3 only the third, and the locked levels 6 and 24 have both. Level 6 is the first one past
  // those opened above.
  for (const Row& r : {Row{1, true, false, false, true, false, false}, Row{2, true, false, false, false, false, false},
                       Row{3, true, false, true, true, false, true}, Row{4, true, true, true, true, true, true},
                       Row{5, true, true, true, false, false, false}, Row{6, false, true, true, false, false, false},
                       Row{24, false, true, true, false, false, false}}) {
    SCOPED_TRACE("level " + std::to_string(r.level));
    LevelButton* b = button(r.level);
    EXPECT_EQ(b->numberOfLevel, r.level);
    EXPECT_EQ(b->button->interactable, r.open);
    EXPECT_EQ(On(b->locker.get()), !r.open);
    EXPECT_EQ(On(b->plateStars.get()), r.open);
    EXPECT_EQ(On(b->levelText.get()), r.open);
    // Checked on locked levels too: the number is filled in even while its label is switched off.
    EXPECT_EQ(b->levelText->GetComponent<qe::Text>()->text, std::to_string(r.level));
    EXPECT_EQ(On(b->star2onScene.get()), r.slot2);
    EXPECT_EQ(On(b->star3onScene.get()), r.slot3);
    EXPECT_EQ(On(b->star1.get()), r.s1);
    EXPECT_EQ(On(b->star2.get()), r.s2);
    EXPECT_EQ(On(b->star3.get()), r.s3);
  }
  // In another stage every slot is there, and only level 1 is open.
  ASSERT_TRUE(TapThrough("Canvas/LevelsMenu/Back"));
  // The strip kept page 0 while the level list was up, so one step right reaches stage 2. ToLevels
  // cannot be used here because it starts from the main menu.
  ASSERT_TRUE(h->Tap("Canvas/StageMenu/Right"));
  h->StepSeconds(1.1);
  ASSERT_TRUE(TapThrough("Canvas/StageMenu/Strip/Page1/Stage2/Play"));
  EXPECT_TRUE(On(button(1)->star2onScene.get()));
  EXPECT_TRUE(On(button(1)->star3onScene.get()));
  EXPECT_TRUE(button(1)->button->interactable);
  // Open levels are stored per stage, so levels 2 to 5 opened in stage 1 do not count here.
  EXPECT_FALSE(button(2)->button->interactable);
}

TEST_F(NavFlow, ALevelButtonStartsItsLevelBehindTheCurtainAndAClosedOneDoesNothing) {
  OpenLevels(1, 2);
  ToLevels(1);
  // Tap succeeds on a closed button as well, so the proof that nothing started is the list still
  // showing and the curtain open a second later.
  ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Strip/Page0/Level3"));  // closed
  h->StepSeconds(1);
  EXPECT_TRUE(levels->onScene);
  EXPECT_TRUE(CurtainOpen());
  ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Strip/Page0/Level2"));
  ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 120));
  EXPECT_TRUE(Loaded("Level_1_2"));
  EXPECT_EQ(gm->levelType, GameManager::TypeOfGame::Level);
  EXPECT_EQ(gm->currentLevel, 2);
  EXPECT_TRUE(gm->inLevel);
  EXPECT_FALSE(levels->onScene);
}

// Stages past the first ship no scenes yet: their level 1 brings the list back, top bar and all.
TEST_F(NavFlow, ALevelWithoutItsSceneBringsTheLevelListBackUp) {
  ToLevels(2);
  // TapThrough steps three frames before it waits, which gives the curtain time to start closing.
  // Otherwise the wait for an open curtain could end at once.
  ASSERT_TRUE(TapThrough("Canvas/LevelsMenu/Strip/Page0/Level1"));
  EXPECT_FALSE(Loaded("Level_2_1"));
  EXPECT_FALSE(gm->inLevel);
  EXPECT_TRUE(levels->onScene);
  EXPECT_TRUE(mm->HUDMenu->onScene);
  EXPECT_FALSE(mm->gameMenu->onScene);
  // The list still answers.
  h->StepSeconds(0.6);
  ASSERT_TRUE(TapThrough("Canvas/LevelsMenu/Back"));
  EXPECT_TRUE(stages->onScene);
}

TEST_F(NavFlow, TheLevelArrowsStopAtTheFirstAndLastPage) {
  ToLevels(1);
  // Here the field is the number of pages, whereas on the stage strip it holds the last page's
  // index. The last level page is therefore 1.
  EXPECT_EQ(levels->countOfStages, 2);
  ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Left"));
  h->StepSeconds(1.1);
  EXPECT_EQ(levels->curToggle, 0);
  // One tap reaches the last page and the second tries to go past it.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Right"));
    h->StepSeconds(1.1);
  }
  EXPECT_EQ(levels->curToggle, 1);
  EXPECT_NEAR(levels->levelsMenu->transform.localPosition().x, -1000.0f, 0.5f);
  EXPECT_TRUE(levels->toggles[1]->GetComponent<BToggle>()->isOn());
  EXPECT_FALSE(levels->toggles[0]->GetComponent<BToggle>()->isOn());
}

TEST_F(NavFlow, TheCartoonPlaysAfterTheCurtainAndComesBackToTheLevels) {
  ToLevels(2);
  ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Cartoon"));
  h->Step(2);
  EXPECT_EQ(Music(), "");  // stopped before the curtain has closed
  ASSERT_TRUE(h->StepUntil([&] { return Loaded("Cartoon") && CurtainOpen(); }, 120));
  EXPECT_FALSE(levels->onScene);
  h->StepSeconds(5);
  // Still running after five seconds, so the end that follows can be put down to the tap.
  EXPECT_TRUE(Loaded("Cartoon"));
  ASSERT_TRUE(h->TapAt({640, 360}));  // a tap skips it
  ASSERT_TRUE(h->StepUntil([&] { return !Loaded("Cartoon") && levels->onScene && CurtainOpen(); }, 120));
  EXPECT_EQ(Music(), "musicDesert");
  EXPECT_EQ(Backdrop(), 2);
  // Left alone it ends by itself.
  ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Cartoon"));
  ASSERT_TRUE(h->StepUntil([&] { return Loaded("Cartoon"); }, 120));
  // The limit is 1020 frames, seventeen seconds at sixty frames a second, to leave room for the
  // whole cartoon.
  ASSERT_TRUE(h->StepUntil([&] { return !Loaded("Cartoon") && levels->onScene && CurtainOpen(); }, 60 * 17));
}

TEST_F(NavFlow, WithoutItsSceneTheCartoonButtonComesStraightBack) {
  ToLevels(1);
  levels->cartoonScene = "No_Such_Cartoon";
  ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Cartoon"));
  ASSERT_TRUE(h->StepUntil([&] { return levels->onScene && CurtainOpen(); }, 120));
  EXPECT_EQ(Backdrop(), 1);
}

TEST_F(NavFlow, AButtonWithoutANumberInItsNameSaysSoAndStaysInert) {
  std::vector<std::string> lines;
  // The sink copies each line because a string_view does not own its text. It holds a reference to
  // the local vector, so it must be removed before the test returns.
  qe::Log::SetSink([&](qe::LogLevel, std::string_view l) { lines.emplace_back(l); });
  qe::GameObject* go = qe::CreateGameObject("LevelX");
  // The object is switched off before the button is added and on again afterwards, all while the
  // sink is set, so a message from any of these steps is caught.
  go->SetActive(false);
  auto* b = go->AddComponent<LevelButton>();
  go->SetActive(true);
  qe::Log::SetSink(nullptr);
  bool named = false;
  // Only the object's name is looked for, which leaves the wording of the message free to change.
  for (const std::string& l : lines) named |= l.find("LevelX") != std::string::npos;
  EXPECT_TRUE(named);
  b->BT_StartLevel();
  h->StepSeconds(1);
  EXPECT_TRUE(CurtainOpen());
}

}  // namespace
