// Whole game headless around play: the win screen's cues and their saves, the offers of a
// missing star, the ways on (next, restart, exit, the end of a stage, the final screen), pause,
// the skip dialog, the award check and the sound toggle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "flows/play_support.h"
#include "game/audio/SoundButton.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundPlay.h"
#include "game/progress/Progress.h"
#include "game/screens/FinalMenu.h"
#include "game/screens/HUDMenu.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/SkipMenu.h"
#include "game/screens/StageMenu.h"
#include "game/services/SocialManager.h"

using namespace play_test;

namespace {

std::string Key(const char* what, int stage, int level) {
  return "stage_" + std::to_string(stage) + "_" + what + "Level" + std::to_string(level);
}
int Stored(const char* what, int stage, int level) { return qe::PlayerPrefs::GetInt(Key(what, stage, level)); }

class Play : public Game {
 protected:
  HUDMenu* Hud() { return dynamic_cast<HUDMenu*>(mm->HUDMenu.get()); }
  std::string HudText() { return Hud()->countOfStars->text; }
  qe::RecordingBackend* Rec() { return h->engine().GetSystem<qe::AudioSystem>()->recording(); }
  bool Offer(int i) { return On(win->oneMoreStarMenu[size_t(i)]); }
};

TEST_F(Play, AWinWithItemAndTimerStoresThreeStarsCueByCueAndTheTopBarFollows) {
  Enter(1, 1);
  Win();
  EXPECT_EQ(win->countOfStars, 3);
  EXPECT_EQ(win->completeText->text, play::Localised("win_3"));
  EXPECT_TRUE(Hud()->onScene);
  EXPECT_EQ(HudText(), "0");
  EXPECT_FALSE(On(win->buttons));
  // The cues store the stars one by one; the top bar shows each.
  std::vector<std::string> seen{HudText()};
  int buttonsFrame = -1;
  // The buttons wait for the progress plate's slide after the entrance.
  for (int f = 0; f < 400 && buttonsFrame < 0; ++f) {
    h->Step(1);
    if (HudText() != seen.back()) seen.push_back(HudText());
    if (On(win->buttons)) buttonsFrame = f;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_GT(buttonsFrame, 100);  // the buttons close the two-second entrance
  EXPECT_EQ(Stored("star1", 1, 1), 1);
  EXPECT_EQ(Stored("star2", 1, 1), 1);  // the timer star
  EXPECT_EQ(Stored("star3", 1, 1), 1);  // the item star
  EXPECT_EQ(Progress::LoadLevel(1, 2, "open"), 1);
  EXPECT_EQ(Progress::GetAvailable(), 2);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Offer(i));
  EXPECT_TRUE(On(win->goldShower));
  ASSERT_NE(win->confetti.get(), nullptr);
  EXPECT_GT(win->confetti->LivePieces(), 0);
}

TEST_F(Play, TheCuesKeepTheirOrderAndTheItemStarIsStoredAsStar3) {
  Enter(1, 1);
  u->currTimer = 0;  // no timer star: star1 and the item star only
  Win();
  ASSERT_TRUE(On(win->star2));
  ASSERT_FALSE(On(win->star3));
  h->StepSeconds(0.3);  // past the first cue only
  EXPECT_EQ(Stored("star1", 1, 1), 1);
  EXPECT_EQ(Stored("star3", 1, 1), 0);
  h->StepSeconds(0.1);  // past the second
  EXPECT_EQ(Stored("star3", 1, 1), 1);
  UntilButtons();
  EXPECT_EQ(Stored("star2", 1, 1), 0);
  EXPECT_EQ(win->completeText->text, play::Localised("win_2"));
}

TEST_F(Play, ASkippedLevelThatHasNotMovedThePlateMovesItAndOpensTheNextLevel) {
  Enter(2, 5);
  gm->SkipLevel();
  EXPECT_TRUE(On(win->progressPlate));
  UntilButtons();
  for (const char* s : {"star1", "star2", "star3"}) EXPECT_EQ(Stored(s, 2, 5), 0) << s;
  EXPECT_EQ(Stored("coins", 2, 5), 1);
  EXPECT_EQ(Progress::CurrProgress(), 1);
  EXPECT_EQ(Progress::LoadLevel(2, 6, "open"), 1);
}

TEST_F(Play, ASkippedLevelStoresNothingOffersEveryStarAndAPaidStarIsStored) {
  Enter(2, 5);
  // Already counted on the track, so only a paid star can open the next level.
  qe::PlayerPrefs::SetInt(Key("coins", 2, 5), 1);
  gm->SkipLevel();
  EXPECT_FALSE(On(win->progressPlate));
  UntilButtons();
  EXPECT_EQ(win->countOfStars, 0);
  EXPECT_EQ(win->completeText->text, play::Localised("win_0"));
  for (const char* s : {"star1", "star2", "star3"}) EXPECT_EQ(Stored(s, 2, 5), 0) << s;
  EXPECT_EQ(Progress::LoadLevel(2, 6, "open"), 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Offer(i)) << i;
  // Each offer button asks for its star; a paid one is stored under its own key and opens the
  // next level. Offer [1] is the timer star (stored as "star2"), [2] the item star ("star3").
  struct Case {
    int offer;
    const char* stored;
    qe::ObjRef WinMenu::*shown;
  } cases[] = {{0, "star1", &WinMenu::star1}, {1, "star2", &WinMenu::star3}, {2, "star3", &WinMenu::star2}};
  int stars = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/PlateLevel/Offer" + std::to_string(c.offer)));
    gm->AddOneStar();  // the ads manager pays the gift "star"
    h->Step(1);
    ++stars;
    EXPECT_EQ(Stored(c.stored, 2, 5), 1) << c.offer;
    EXPECT_FALSE(Offer(c.offer)) << c.offer;
    EXPECT_TRUE(On(win->*c.shown)) << c.offer;
    EXPECT_EQ(win->countOfStars, stars);
    EXPECT_EQ(HudText(), std::to_string(stars));
    EXPECT_EQ(Progress::LoadLevel(2, 6, "open"), 1);
  }
}

TEST_F(Play, TheFirstFourLevelsOfStageOneOfferNoStar) {
  Enter(1, 3);
  Win();
  UntilButtons();
  EXPECT_EQ(win->countOfStars, 1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Offer(i));
}

TEST_F(Play, NextLoadsTheNextLevelAndGoesThroughTheContinuationOnlyOnceEnoughLevelsAreOpen) {
  for (bool throughAds : {false, true}) {
    SCOPED_TRACE(throughAds);
    SetRemote(false, throughAds ? 1 : 50);
    Enter(1, 1);
    Win();
    UntilButtons();
    ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/Buttons/Next"));
    // The half-shutter shows the processing screen for its closing animation.
    EXPECT_EQ(mm->processingMenu->gameObject()->activeSelf(), throughAds);
    EXPECT_FALSE(Hud()->onScene);
    ASSERT_TRUE(h->StepUntil([&] { return SceneLoaded("Level_1_2") && !SceneLoaded("Level_1_1"); }, 120));
    Started();
    EXPECT_EQ(gm->currentLevel, 2);
    EXPECT_EQ(gm->countOfRestarts, -1);
    EXPECT_FALSE(win->onScene);
    EXPECT_TRUE(game->onScene);
    // Back to level 1 for the second round.
    gm->t_ExitLevel();
    h->Step(2);
  }
  EXPECT_EQ(gm->countSessions, 2);
}

TEST_F(Play, ASecondTapWhileTheCurtainClosesDoesNothing) {
  Enter(1, 1);
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Restart"));
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Restart"));
  Reloaded();
  h->StepSeconds(1);
  EXPECT_EQ(gm->countOfRestarts, 1);
  EXPECT_EQ(qe::FindObjectsOfType<Universe>().size(), 1u);
  Win();
  UntilButtons();
  ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/Buttons/Next"));
  EXPECT_FALSE(h->Tap("Canvas/WinMenu/Panel/Buttons/Next"));  // the buttons went with the first tap
  ASSERT_TRUE(h->StepUntil([&] { return SceneLoaded("Level_1_2"); }, 120));
  Started();
  h->StepSeconds(1);
  EXPECT_EQ(gm->currentLevel, 2);
}

TEST_F(Play, RestartOnTheWinScreenReplaysTheLevelFromACounterOfZero) {
  Enter(1, 1);
  Win();
  UntilButtons();
  ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/Buttons/Restart"));
  EXPECT_FALSE(On(win->buttons));  // one way on per win
  Reloaded();
  EXPECT_EQ(gm->countOfRestarts, 0);
  EXPECT_FALSE(win->onScene);
  EXPECT_FALSE(Hud()->onScene);
  EXPECT_EQ(gm->currentLevel, 1);
}

TEST_F(Play, ExitOnTheWinScreenGoesToTheLevelList) {
  Enter(1, 1);
  Win();
  UntilButtons();
  ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/Buttons/Exit"));
  ASSERT_TRUE(h->StepUntil([&] { return mm->levelsMenu->onScene; }, 60));
  EXPECT_FALSE(win->onScene);
  EXPECT_TRUE(Hud()->onScene);
  EXPECT_FALSE(gm->inLevel);
  h->Step(2);
  EXPECT_FALSE(SceneLoaded("Level_1_1"));
}

TEST_F(Play, NextOnTheLastLevelOfAStageLandsOnTheStageSelectionOneStageOn) {
  auto* stages = dynamic_cast<StageMenu*>(mm->stageMenu.get());
  ASSERT_NE(stages, nullptr);
  stages->curToggle = 1;  // stage 2 was picked on the stage selection
  Enter(2, 24);
  Win();
  UntilButtons();
  ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/Buttons/Next"));
  ASSERT_TRUE(h->StepUntil([&] { return mm->levelsMenu->onScene; }, 60));
  EXPECT_FALSE(win->onScene);
  EXPECT_TRUE(Hud()->onScene);
  EXPECT_EQ(gm->currentLevel, 24);  // no level load
  h->Step(2);
  EXPECT_FALSE(SceneLoaded("Level_2_24"));
  EXPECT_FALSE(SceneLoaded("Level_2_25"));
  // The level list's Back after a second, then the stage selection's right arrow.
  ASSERT_TRUE(h->StepUntil([&] { return stages->onScene; }, 150));
  EXPECT_FALSE(mm->levelsMenu->onScene);
  EXPECT_EQ(stages->curToggle, 1);  // still on stage 2
  h->StepSeconds(1.5);
  EXPECT_EQ(stages->curToggle, 2);  // one stage on
  EXPECT_EQ(Progress::LoadLevel(2, 25, "open"), 1);  // a level 25 opens and counts
}

TEST_F(Play, NextAfterTheLastLevelOfTheLastStageShowsTheFinalScreen) {
  Enter(gm->countOfStages + 1, 24);  // pages 0 to countOfStages: six stages
  Win();
  UntilButtons();
  ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/Buttons/Next"));
  auto* final = dynamic_cast<FinalMenu*>(mm->finalMenu.get());
  ASSERT_NE(final, nullptr);
  ASSERT_TRUE(h->StepUntil([&] { return final->onScene; }, 60));
  EXPECT_FALSE(win->onScene);
  EXPECT_FALSE(Hud()->onScene);
  StepUntilShutterOpen();
  h->Step(2);
  EXPECT_FALSE(SceneLoaded("Level_6_24"));
  EXPECT_GT(final->confetti->LivePieces(), 0);
  // Continue at level 24 only clicks; home leaves for the main menu.
  const int loads = gm->currentLevel;
  final->NextLevel();
  EXPECT_EQ(gm->currentLevel, loads);
  EXPECT_EQ(gm->countOfRestarts, -1);
  ASSERT_TRUE(h->Tap("Canvas/FinalMenu/Home"));
  ASSERT_TRUE(h->StepUntil([&] { return mm->mainMenu->onScene; }, 60));
  EXPECT_FALSE(final->onScene);
  EXPECT_EQ(final->confetti->LivePieces(), 0);
}

TEST_F(Play, ADailyPuzzleWinShowsNoStarsAndExitReturnsToTheMainMenuWithItsMusic) {
  gm->currentStage = 3;
  gm->currentLevel = 7;  // what the manager held before the puzzle
  EnterPuzzle(1);
  Win();
  EXPECT_EQ(win->countOfStars, 0);
  EXPECT_FALSE(On(win->star1));
  EXPECT_FALSE(On(win->star2));
  EXPECT_FALSE(On(win->star3));
  EXPECT_EQ(win->completeText->text, play::Localised("win_3"));
  EXPECT_EQ(qe::PlayerPrefs::GetInt("puzzleStatus"), 2);
  EXPECT_TRUE(On(win->platePuzzle));
  EXPECT_FALSE(On(win->plateLevel));
  UntilButtons();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Offer(i));  // a puzzle has no stars to buy
  win->rewardedStar = 0;
  gm->AddOneStar();
  for (const char* s : {"star1", "star2", "star3"}) EXPECT_EQ(Stored(s, 3, 7), 0) << s;
  EXPECT_EQ(Progress::LoadLevel(3, 8, "open"), 0);
  const size_t from = Rec()->Events().size();
  ASSERT_TRUE(h->Tap("Canvas/WinMenu/Panel/Buttons/Exit"));
  ASSERT_TRUE(h->StepUntil([&] { return mm->mainMenu->onScene; }, 60));
  EXPECT_FALSE(win->onScene);
  bool music = false;
  for (size_t i = from; i < Rec()->Events().size(); ++i) {
    const qe::AudioEvent& e = Rec()->Events()[i];
    music = music || (e.kind == qe::AudioEvent::Kind::Play && e.channel == qe::AudioEvent::kMusic && e.clip == "musicMenu");
  }
  EXPECT_TRUE(music);
  h->Step(2);
  EXPECT_FALSE(SceneLoaded("Puzzle_1"));
}

TEST_F(Play, PauseFreezesTheCountdownAndResumeRestartAndLevelsLeaveIt) {
  Enter(2, 5);
  auto* pause = dynamic_cast<PauseMenu*>(mm->GetScreen("PauseMenu"));
  ASSERT_NE(pause, nullptr);
  u->StartTimer();  // as the first tap does, without setting the chain going
  h->StepSeconds(1.1);
  ASSERT_EQ(game->timerText->text, "9");
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Pause"));
  EXPECT_TRUE(pause->onScene);
  EXPECT_FALSE(game->onScene);
  EXPECT_EQ(qe::Time::timeScale(), 0);
  EXPECT_FALSE(u->canTap);
  EXPECT_EQ(pause->level->text, "2-5");
  h->StepSeconds(3);
  EXPECT_EQ(game->timerText->text, "9");
  ASSERT_TRUE(h->Tap("Canvas/PauseMenu/Panel/Resume"));
  EXPECT_FALSE(pause->onScene);
  EXPECT_TRUE(game->onScene);
  EXPECT_EQ(qe::Time::timeScale(), 1);
  EXPECT_TRUE(u->canTap);
  h->StepSeconds(1.05);
  EXPECT_EQ(game->timerText->text, "8");

  // Restart from the pause screen: a fresh level, the pause screen gone behind the curtain.
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Pause"));
  ASSERT_TRUE(h->Tap("Canvas/PauseMenu/Panel/Restart"));
  Reloaded();
  EXPECT_FALSE(pause->onScene);
  EXPECT_EQ(qe::Time::timeScale(), 1);
  EXPECT_EQ(gm->countOfRestarts, 1);

  // Levels: back to the list with time running again.
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Pause"));
  ASSERT_TRUE(h->Tap("Canvas/PauseMenu/Panel/Levels"));
  ASSERT_TRUE(h->StepUntil([&] { return mm->levelsMenu->onScene; }, 60));
  EXPECT_FALSE(pause->onScene);
  EXPECT_TRUE(Hud()->onScene);
  EXPECT_EQ(qe::Time::timeScale(), 1);
  EXPECT_EQ(gm->countOfRestarts, -1);
  EXPECT_FALSE(gm->inLevel);
}

TEST_F(Play, APausedDailyPuzzleHasNoLabelAndLeavesForTheMainMenu) {
  EnterPuzzle(1);
  auto* pause = dynamic_cast<PauseMenu*>(mm->GetScreen("PauseMenu"));
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Pause"));
  EXPECT_EQ(pause->level->text, "");
  ASSERT_TRUE(h->Tap("Canvas/PauseMenu/Panel/Levels"));
  ASSERT_TRUE(h->StepUntil([&] { return mm->mainMenu->onScene; }, 60));
  EXPECT_FALSE(pause->onScene);
  EXPECT_EQ(qe::Time::timeScale(), 1);
  EXPECT_EQ(Rec()->CountPlays("musicMenu"), 1);
}

TEST_F(Play, TheInLevelMenuButtonLeavesAndItsRestartRestartsWithOrWithoutTheContinuation) {
  for (bool ab1 : {false, true}) {
    SCOPED_TRACE(ab1);
    SetRemote(ab1, 5);
    Enter(1, 1);
    const int before = gm->countOfRestarts;
    ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Restart"));
    EXPECT_EQ(mm->processingMenu->gameObject()->activeSelf(), ab1);
    Reloaded();
    EXPECT_EQ(gm->countOfRestarts, before + 1);
    ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Menu"));
    ASSERT_TRUE(h->StepUntil([&] { return mm->levelsMenu->onScene; }, 60));
    EXPECT_FALSE(game->onScene);
    EXPECT_FALSE(gm->inLevel);
    EXPECT_EQ(gm->countOfRestarts, -1);
    h->Step(2);
    mm->levelsMenu->Hide();
  }
}

TEST_F(Play, TheSkipDialogClosesBackToTheLevelAndAPaidSkipShowsTheWinScreen) {
  Enter(2, 5);
  auto* skip = dynamic_cast<SkipMenu*>(mm->GetScreen("SkipMenu"));
  ASSERT_NE(skip, nullptr);
  skip->Show();
  EXPECT_FALSE(u->canTap);
  ASSERT_TRUE(h->Tap("Canvas/SkipMenu/Panel/Close"));
  EXPECT_FALSE(skip->onScene);
  EXPECT_TRUE(u->canTap);
  EXPECT_TRUE(game->onScene);
  // OK asks for the advertisement; with none to come the level goes on with its overlay.
  skip->Show();
  ASSERT_TRUE(h->Tap("Canvas/SkipMenu/Panel/Ok"));
  h->StepSeconds(0.4);
  EXPECT_FALSE(skip->onScene);  // its closing animation ended
  EXPECT_TRUE(game->onScene);
  EXPECT_TRUE(u->canTap);
  gm->SkipLevel();  // the gift "skip", paid
  EXPECT_TRUE(win->onScene);
  EXPECT_FALSE(game->onScene);
  EXPECT_EQ(win->completeText->text, play::Localised("win_0"));
}

TEST_F(Play, TheAwardCheckReportsCollector1WhenAWinBringsTheStarsFrom49To50) {
  qe::GameObject* go = qe::CreateGameObject("SocialManager");
  auto* social = go->AddComponent<SocialManager>();
  for (const char* name : {"collector1", "collector2", "tutorial"}) {
    SocialManager::AchievementEntry e;
    e.Name = name;
    e.countOfSteps = 1;
    social->achievements.push_back(e);
  }
  for (int level = 1; level <= 17; ++level)
    for (const char* s : {"star1", "star2", "star3"})
      if (level < 17 || std::string(s) == "star1") qe::PlayerPrefs::SetInt(Key(s, 4, level), 1);
  ASSERT_EQ(Progress::TotalStars(0), 49);
  Enter(1, 7);  // one star, and the tutorial's end
  Win();
  h->StepSeconds(0.45);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("collector1"), 0);  // half a second after the screen comes up
  EXPECT_EQ(Progress::TotalStars(0), 50);  // the cues stored the win before the check counts
  UntilButtons();
  EXPECT_EQ(Progress::TotalStars(0), 50);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("collector1"), 1);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("collector2"), 0);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("tutorial"), 1);
}

TEST_F(Play, TheSoundToggleCyclesAllOnMusicOffAllOffAndItsClickIsSilentAfterMutingAll) {
  Enter(1, 1);
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Pause"));
  auto* pause = dynamic_cast<PauseMenu*>(mm->GetScreen("PauseMenu"));
  SoundButton* button = pause->soundButton.get();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(On(button->iconMusic));
  struct Step {
    int music, sfx;
    qe::ObjRef SoundButton::*icon;
    bool clickHeard;
  } steps[] = {{1, 0, &SoundButton::iconSound, true}, {1, 1, &SoundButton::iconMute, false}, {0, 0, &SoundButton::iconMusic, true}};
  for (const Step& s : steps) {
    const int clicks = Rec()->CountPlays("Button1") + Rec()->CountPlays("Button2");
    ASSERT_TRUE(h->Tap("Canvas/PauseMenu/Panel/Sound"));
    EXPECT_EQ(qe::PlayerPrefs::GetInt("music"), s.music);
    EXPECT_EQ(qe::PlayerPrefs::GetInt("sfx"), s.sfx);
    EXPECT_TRUE(On(button->*s.icon));
    int shown = int(On(button->iconMusic)) + int(On(button->iconSound)) + int(On(button->iconMute));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Rec()->CountPlays("Button1") + Rec()->CountPlays("Button2") - clicks, s.clickHeard ? 1 : 0);
  }
  // The pause screen shows the stored state when it opens again.
  SoundManager::instance->MuteMusic();
  ASSERT_TRUE(h->Tap("Canvas/PauseMenu/Panel/Resume"));
  ASSERT_TRUE(h->Tap("Canvas/GameMenu/Bar/Pause"));
  EXPECT_TRUE(On(button->iconSound));
}

TEST_F(Play, SceneSoundsPlayPastTheMuteAndAnEmptyNamePlaysNothing) {
  SoundManager::instance->MuteSFX();
  const int before = int(Rec()->Events().size());
  qe::GameObject* a = qe::CreateGameObject("Quiet");
  auto* quiet = a->AddComponent<SoundPlay>();
  quiet->playOnAwake = true;
  qe::GameObject* b = qe::CreateGameObject("Loud");
  b->SetActive(false);
  auto* loud = b->AddComponent<SoundPlay>();
  loud->soundName = "Star";
  loud->playOnAwake = true;
  b->SetActive(true);
  h->Step(2);
  EXPECT_EQ(Rec()->CountPlays("Star"), 1);
  quiet->PlaySoundRnd("button");
  quiet->PlaySound("");
  h->Step(1);
  EXPECT_EQ(Rec()->CountPlays("button_1") + Rec()->CountPlays("button_2"), 1);
  int plays = 0;
  for (size_t i = size_t(before); i < Rec()->Events().size(); ++i) plays += Rec()->Events()[i].kind == qe::AudioEvent::Kind::Play;
  EXPECT_EQ(plays, 2);
}

}  // namespace
