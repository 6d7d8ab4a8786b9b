/*
 * Runs the end of a level from the result to the next screen. Show prepares the plates, counts the
 * stars, reports the result and keeps the buttons hidden; the cue methods then store each star and
 * finally bring the buttons on. A button leads either straight to NextLevel or to an interstitial
 * request. The steps that leave the level run behind the curtain through CloseShutterThen. Star
 * objects and saved star names are numbered differently, which matters wherever progress is
 * written.
 */
#include "game/screens/WinMenu.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/progress/Progress.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PlayCalls.h"
#include "game/screens/Shutter.h"
#include "game/services/FacebookManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/SocialManager.h"

namespace {
// Reads the object's own active flag, so a star counts as earned even while a parent is inactive.
// A missing object counts as off.
bool On(const qe::ObjRef& o) {
  qe::GameObject* go = o.get();
  return go && go->activeSelf();
}
void SetOn(const qe::ObjRef& o, bool on) {
  if (qe::GameObject* go = o.get()) go->SetActive(on);
}
int32_t Stage() {
  GameManager* gm = play::GM();
  return gm ? gm->currentStage : 0;
}
int32_t LevelNumber() {
  GameManager* gm = play::GM();
  return gm ? gm->currentLevel : 0;
}
int32_t Stored(const char* value) { return Progress::LoadLevel(Stage(), LevelNumber(), value); }
// The values follow the saved names, not the star objects: `s2` takes the timer star and `s3` the
// item star.
void Save(int32_t s1, int32_t s2, int32_t s3) { Progress::SaveLevel(Stage(), LevelNumber(), 1, s1, s2, s3, 0, 0); }
void ShowTopBar(bool on) {
  if (MenuManager* mm = play::MM())
    if (Menu* hud = mm->HUDMenu.get()) on ? hud->Show() : hud->Hide();
}
void ReportAchievement(const char* name) {
  if (SocialManager* s = SocialManager::instance.get()) s->ReportAchievemnt(name);
}
}  // namespace

bool WinMenu::IsPuzzle() const {
  GameManager* gm = play::GM();
  return gm && gm->levelType == GameManager::TypeOfGame::Puzzle;
}

void WinMenu::Show() {
  SetOn(goldShower, false);
  // Only c_LastAnimation turns the buttons back on, so the player has no way on until that cue has
  // run.
  SetOn(buttons, false);
  noProgress = Stored("coins") == 1;
  SetOn(progressPlate, !noProgress);
  MenuManager* mm = play::MM();
  // The game screen is held as a plain Menu, but the item and the timer are known only to
  // GameMenu.
  GameMenu* game = mm ? dynamic_cast<GameMenu*>(mm->gameMenu.get()) : nullptr;
  if (game) game->Hide();
  for (const qe::ObjRef& offer : oneMoreStarMenu) SetOn(offer, false);
  const bool puzzle = IsPuzzle();
  SetOn(plateLevel, !puzzle);
  SetOn(platePuzzle, puzzle);
  if (qe::Text* t = completeText.get()) t->font = play::VietnameseTexts() ? "Arial.ttf" : "";
  SoundManager::PlaySfx("win", 1, "sound", false, 2);
  Menu::Show();
  play::SetCanTap(false);

  const qe::SpriteRef* pictures[] = {&stage1, &stage2, &stage3, &stage4, &stage5, &stage6, &stage7};
  const int32_t stage = Stage();
  // Stage 3 uses pictures[2], which is `stage3`. A stage outside 1 to 7 leaves the picture
  // unchanged.
  if (stage >= 1 && stage <= 7)
    if (qe::Image* i = sr_item.get()) i->sprite = *pictures[stage - 1];

  // The item and timer slots appear only for levels that have an item or a countdown.
  SetOn(star2OnScene, game && On(game->item));
  SetOn(star3OnScene, game && game->TimerShown());
  // The stars were switched on before Show, so their active flags are the result. Completion and
  // item without the timer count 2 and pick the headline "win_2".
  countOfStars = int32_t(On(star1)) + int32_t(On(star2)) + int32_t(On(star3));
  std::string headline = "win_" + std::to_string(countOfStars);
  // This must follow the count: a puzzle drops its stars but still gets the full "win_3" headline,
  // and the count is reset to 0.
  if (puzzle) {
    SetOn(star1, false);
    SetOn(star2, false);
    SetOn(star3, false);
    headline = "win_3";
    countOfStars = 0;
    qe::PlayerPrefs::SetInt("puzzleStatus", 2);  // solved
  }
  if (qe::Text* t = completeText.get()) t->text = play::Localised(headline);
  if (GameManager* gm = GameManager::instance.get()) {
    const std::string name = gm->AnalyticsLevelName();
    // This flag hides the stage number of the same name above, so the stage itself is read from
    // the manager below.
    const bool stage = gm->levelType == GameManager::TypeOfGame::Level;
    if (FacebookManager* fb = FacebookManager::instance.get())
      fb->LogAchievedLevelEvent(name, stage ? float(countOfStars) : 0.0f, "finish");
    if (FirebaseManager* fm = FirebaseManager::instance.get()) {
      fm->FinishLevel(name);
      if (stage && gm->currentStage == 1 && gm->currentLevel == 7) fm->TutorialFinish();
    }
  }
  StartAwardCheck();
  ShowTopBar(true);
}

// ---- Star cues

void WinMenu::PlayStar1() {
  if (On(star1)) {
    SoundManager::PlaySfx("Star", 0.5f, "sound", false, 2);
    // The completion star is written on its own, ahead of the cues for the other two, which read
    // back the stored values before they save.
    Progress::SaveLevel(Stage(), LevelNumber(), 1, 1, 0, 0, 0, 0);
  }
  play::RefreshTopBars();
}

void WinMenu::PlayStar2() {
  if (On(star2)) {
    SoundManager::PlaySfx("Star", 0.5f, "sound", false, 2);
    // This is the item star, so the 1 goes to "star3" while the other two are passed back as
    // stored. Swapping the arguments would credit the timer star instead.
    Save(Stored("star1"), Stored("star2"), 1);
  }
  play::RefreshTopBars();
}

void WinMenu::PlayStar3() {
  if (On(star3)) {
    SoundManager::PlaySfx("Star", 0.5f, "sound", false, 2);
    // The timer star goes to "star2", the mirror image of PlayStar2.
    Save(Stored("star1"), 1, Stored("star3"));
  }
  play::RefreshTopBars();
}

void WinMenu::ShowRewarded() {
  // A daily puzzle has no stars to buy: a paid one would land on whatever stage level is held.
  const bool none = IsPuzzle() || (Stage() == 1 && LevelNumber() >= 1 && LevelNumber() <= 4);
  // The order follows the offers, not the star objects. If only `star3` is missing, the list is
  // false, true, false and just the timer offer at index 1 appears.
  const bool want[3] = {!On(star1), !On(star3), !On(star2)};
  for (size_t i = 0; i < oneMoreStarMenu.size() && i < 3; ++i) SetOn(oneMoreStarMenu[i], !none && want[i]);
}

void WinMenu::GoldShower() {
  SoundManager::PlaySfx("coinsRewardShower", 1, "sound", false, 1);
  SetOn(goldShower, true);
}

void WinMenu::LastAnimation() { StartCoroutine(c_LastAnimation()); }

qe::Routine WinMenu::c_LastAnimation() {
  // Without a progress plate on the screen there is nothing to watch move.
  if (!noProgress && !IsPuzzle() && progressPlate.get()) {
    co_await qe::WaitForSecondsRealtime(0.5);
    // The plate is fetched again because it may have gone during the wait.
    if (qe::GameObject* plate = progressPlate.get()) plate->SendMessage("MoveToCurrentSlot", {}, false);
    co_await qe::WaitForSecondsRealtime(1.5);
    co_await qe::WaitForSecondsRealtime(0.5);
  } else {
    co_await qe::WaitForSecondsRealtime(0.5);
  }
  // The buttons come after about 2.5 seconds when the plate moves, and after half a second
  // otherwise.
  SetOn(buttons, true);
}

// ---- The one-more-star offer

void WinMenu::BT_OneMoreStar(int32_t i) {
  // Has to be set before the video is requested, because AddStar reads it to know which star was
  // bought.
  rewardedStar = i;
  play::ShowRewardedVideo("star");
}

// Grants the star chosen in BT_OneMoreStar: shows it, removes its offer, saves it and checks the
// achievements again with the new total.
void WinMenu::AddStar() {
  if (IsPuzzle()) return;
  auto offer = [&](size_t i) {
    if (i < oneMoreStarMenu.size()) SetOn(oneMoreStarMenu[i], false);
  };
  switch (rewardedStar) {
    case 0:
      SetOn(star1, true);
      offer(0);
      Save(1, Stored("star2"), Stored("star3"));
      break;
    case 1:
      SetOn(star2, true);
      // The item star's offer sits at index 2 and the timer's at index 1, the reverse of the
      // `rewardedStar` numbers.
      offer(2);
      Save(Stored("star1"), Stored("star2"), 1);
      break;
    case 2:
      SetOn(star3, true);
      offer(1);
      Save(Stored("star1"), 1, Stored("star3"));
      break;
    default:
      // An unknown choice leaves before the count, the sound and the award check.
      return;
  }
  countOfStars += 1;
  SoundManager::PlaySfx("Star", 1, "sound", false, 1);
  play::RefreshTopBars();
  StartAwardCheck();
}

// ---- Achievements

void WinMenu::StartAwardCheck() { StartCoroutine(c_CheckAwards()); }

// Nothing here remembers earlier reports, so a threshold once passed is reported again at each
// check. The short waits spread the calls out rather than making them in one go.
qe::Routine WinMenu::c_CheckAwards() {
  co_await qe::WaitForSecondsRealtime(0.5);
  if (Progress::TotalStars(1) >= 67) ReportAchievement("stage1");
  co_await qe::WaitForSecondsRealtime(0.01);
  static const char* const kStages[] = {"stage2", "stage3", "stage4", "stage5"};
  for (int s = 2; s <= 5; ++s) {
    if (Progress::TotalStars(s) >= 72) ReportAchievement(kStages[s - 2]);
    co_await qe::WaitForSecondsRealtime(0.01);
  }
  struct Threshold {
    const char* name;
    int32_t stars;
  };
  static const Threshold kGame[] = {
      {"collector1", 50}, {"collector2", 100}, {"collector3", 200}, {"collector4", 300}, {"king", 355}};
  // Each threshold is tested on its own: a total of 210 reports the first three collector names
  // and neither of the last two.
  for (const Threshold& t : kGame) {
    if (Progress::TotalStars(0) >= t.stars) ReportAchievement(t.name);
    co_await qe::WaitForSecondsRealtime(0.01);
  }
  GameManager* gm = play::GM();
  if (gm && gm->levelType == GameManager::TypeOfGame::Level && gm->currentStage == 1 && gm->currentLevel == 7)
    ReportAchievement("tutorial");
}

// ---- The ways on

void WinMenu::BT_NextLevel() {
  // One way on per win: a second tap while the curtain closes would advance twice.
  SetOn(buttons, false);
  play::Click();
  if (GameManager* gm = play::GM()) {
    gm->countSessions += 1;
    if (FirebaseManager* fa = FirebaseManager::instance.get()) fa->Event("LevelProgress", "count", float(gm->countSessions));
  }
  RemoveConfetti();
  // Below the remote threshold the next level starts without an advertisement. Otherwise this
  // method only makes the request and does not advance the level itself.
  if (Progress::GetAvailable() < play::RemoteFirstTimeAdsInLevel())
    NextLevel();
  else
    play::ShowInterstitial(play::kNext);
}

void WinMenu::BT_Restart() {
  SetOn(buttons, false);
  play::Click();
  RemoveConfetti();
  play::ShowInterstitial(play::kRestart);
}

void WinMenu::BT_ExitLevel() {
  SetOn(buttons, false);
  play::Click();
  RemoveConfetti();
  play::ShowInterstitial(play::kExit);
}

void WinMenu::NextLevel() {
  GameManager* gm = play::GM();
  if (!gm) return;
  gm->ResetCountOfRestarts();
  // Level 24 closes a stage. With `countOfStages` at 4, finishing it in stage 5 leads to the final
  // screen, while in stage 4 it leads on to the next stage.
  if (gm->levelType == GameManager::TypeOfGame::Level && gm->currentLevel == 24) {
    play::Click();
    // countOfStages is the stage strip's highest page index: the last stage is the one after it.
    if (gm->currentStage > gm->countOfStages)
      CloseShutterThen(&WinMenu::sh_ShowFinal);
    else
      CloseShutterThen(&WinMenu::sh_BT_LevelsMenuEnd);
    return;
  }
  gm->NextLevel();
  ShowTopBar(false);
}

void WinMenu::Restart() {
  GameManager* gm = play::GM();
  if (!gm) return;
  gm->ResetCountOfRestarts();
  gm->RestartLevel();
  ShowTopBar(false);
}

void WinMenu::Exit() {
  if (GameManager* gm = play::GM()) gm->ResetCountOfRestarts();
  CloseShutterThen(&WinMenu::sh_BT_Exit);
}

// Runs `step` once the curtain has closed, or at once if there is no curtain. The menu is checked
// again first because it may be gone by then.
void WinMenu::CloseShutterThen(void (WinMenu::*step)()) {
  MenuManager* mm = play::MM();
  Shutter* s = mm ? mm->shutter.get() : nullptr;
  qe::Ref<WinMenu> self(this);
  auto run = [self, step] {
    if (WinMenu* w = self.get()) (w->*step)();
  };
  if (s)
    s->Show(run, 0);
  else
    run();
}

// Taps are given back here, since Show blocked them and no later step of this exit does so.
void WinMenu::sh_BT_Exit() {
  play::SetCanTap(true);
  Hide();
  GameMenu::LeaveLevelScreens();
  if (GameManager* gm = play::GM()) gm->ExitLevel();
}

void WinMenu::sh_BT_LevelsMenuEnd() {
  // The finished level is left before the menus move on to the next stage.
  sh_BT_Exit();
  if (MenuManager* mm = play::MM()) mm->GoToNextStage();
}

void WinMenu::sh_BT_LevelsMenu() {
  if (GameManager* gm = play::GM()) gm->ExitLevel();
  MenuManager* mm = play::MM();
  if (!mm) return;
  if (Menu* levels = mm->levelsMenu.get()) levels->Show();
  if (Menu* game = mm->gameMenu.get()) game->Hide();
  Hide();
  ShowTopBar(true);
}

void WinMenu::sh_ShowFinal() {
  play::SetCanTap(true);
  Hide();
  // The top bar is turned off for the final screen, whereas sh_BT_LevelsMenu keeps it on for the
  // level list.
  ShowTopBar(false);
  if (GameManager* gm = play::GM()) gm->ExitLevel();
  if (MenuManager* mm = play::MM())
    if (Menu* final = mm->finalMenu.get()) final->Show();
}

void WinMenu::RemoveConfetti() {
  if (Confetti* c = confetti.get()) {
    c->Stop();
    c->Clear();
  }
}

void WinMenu::BT_ios() {
  play::Click();
  play::CallManager("LinksManager", "Link_iOS");
}

void WinMenu::BT_android() {
  play::Click();
  play::CallManager("LinksManager", "Link_Android");
}

void WinMenu::Describe(qe::Reflect<WinMenu> r) {
  QE_FIELD(r, star1);
  QE_FIELD(r, star2);
  QE_FIELD(r, star3);
  QE_FIELD(r, star1OnScene);
  QE_FIELD(r, star2OnScene);
  QE_FIELD(r, star3OnScene);
  QE_FIELD(r, countOfStars);
  QE_FIELD(r, oneMoreStarMenu);
  QE_FIELD(r, rewardedStar);
  QE_FIELD(r, completeText);
  QE_FIELD(r, stage1);
  QE_FIELD(r, stage2);
  QE_FIELD(r, stage3);
  QE_FIELD(r, stage4);
  QE_FIELD(r, stage5);
  QE_FIELD(r, stage6);
  QE_FIELD(r, stage7);
  QE_FIELD(r, sr_item);
  QE_FIELD(r, progressPlate);
  QE_FIELD(r, noProgress);
  QE_FIELD(r, buttons);
  QE_FIELD(r, goldShower);
  QE_FIELD(r, confetti);
  QE_FIELD(r, plateLevel);
  QE_FIELD(r, platePuzzle);
  QE_METHOD(r, PlayStar1);
  QE_METHOD(r, PlayStar2);
  QE_METHOD(r, PlayStar3);
  QE_METHOD(r, ShowRewarded);
  QE_METHOD(r, GoldShower);
  QE_METHOD(r, LastAnimation);
  QE_METHOD(r, BT_OneMoreStar);
  QE_METHOD(r, AddStar);
  QE_METHOD(r, BT_NextLevel);
  QE_METHOD(r, BT_Restart);
  QE_METHOD(r, BT_ExitLevel);
  QE_METHOD(r, NextLevel);
  QE_METHOD(r, Restart);
  QE_METHOD(r, Exit);
  QE_METHOD(r, sh_BT_Exit);
  QE_METHOD(r, sh_BT_LevelsMenuEnd);
  QE_METHOD(r, sh_BT_LevelsMenu);
  QE_METHOD(r, sh_ShowFinal);
  QE_METHOD(r, RemoveConfetti);
  QE_METHOD(r, BT_ios);
  QE_METHOD(r, BT_android);
}
