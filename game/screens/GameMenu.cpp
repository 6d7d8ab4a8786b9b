/*
 * Runs the overlay of a level: it sets the stage's item pictures, keeps the skip offer up to date
 * and handles the buttons. Restart and Menu share the leaving_ latch, which the next Show clears.
 * Leaving without an ad runs from Exit through the shutter to sh_BT_Exit, which swaps the screens
 * and then ends the level.
 */
#include "game/screens/GameMenu.h"

#include "engine/core/GameObject.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/level/Background.h"
#include "game/level/Universe.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PlayCalls.h"
#include "game/screens/Shutter.h"

namespace {
bool SkipOffered() {
  GameManager* gm = GameManager::instance.get();
  return gm && gm->shouldShowSkipLevel();
}
void SetOn(const qe::ObjRef& o, bool on) {
  if (qe::GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

// Stages count from 1 and the array from 0, so stage 3 reads all[2]; 0 and 8 give null.
const qe::SpriteRef* GameMenu::StageSprite(int stage) const {
  const qe::SpriteRef* all[] = {&stage1, &stage2, &stage3, &stage4, &stage5, &stage6, &stage7};
  return stage >= 1 && stage <= 7 ? all[stage - 1] : nullptr;
}

bool GameMenu::TimerShown() const {
  qe::GameObject* t = timer.get();
  return t && t->activeSelf();
}

void GameMenu::Show() {
  Menu::Show();
  leaving_ = false;
  int stage = 0;
  if (GameManager* gm = GameManager::instance.get()) {
    // A daily puzzle takes its pictures from the world of its Universe, not from the selected
    // stage.
    stage = gm->currentStage;
    if (gm->levelType == GameManager::TypeOfGame::Puzzle)
      if (Universe* u = Universe::instance.get()) stage = u->GetWorldInt();
  }
  // For a stage without a picture both images keep the sprite they had.
  if (const qe::SpriteRef* s = StageSprite(stage)) {
    if (qe::Image* i = sr_item.get()) i->sprite = *s;
    if (qe::Image* i = sr_shadow.get()) i->sprite = *s;
  }
  ShowSkip();
  // A new level: its win screen's pictures are made now, behind the closing curtain, so the
  // frame that shows them does not wait.
  if (Universe* u = Universe::instance.get(); u && u != warmedFor_.get()) {
    // Remembered by Universe, so pausing and resuming the same level does not prefetch again.
    warmedFor_ = u;
    if (MenuManager* mm = MenuManager::instance.get())
      if (Menu* win = mm->winMenu.get()) play::PrefetchSprites(win->gameObject(), {1.0f});
  }
}

void GameMenu::ShowSkip() {
  const bool on = SkipOffered();
  SetOn(skipButton, on);
  SetOn(skipText, on);
}

// The offer can change during a level, so it is asked for again at each repaint and not only in
// Show.
void GameMenu::OnRepaint() { ShowSkip(); }

void GameMenu::BT_Pause() {
  Hide();
  play::Click();
}

void GameMenu::BT_Restart() {
  // One way out per level: the closing curtain takes no presses, a second tap would restart twice.
  if (leaving_) return;
  leaving_ = true;
  SoundManager::StopSfx("snoring");
  play::Click();
  // With the remote switch on, the press only asks for the ad with the restart reason;
  // RestartLevel is not called here.
  if (play::RemoteAb1()) {
    play::ShowInterstitial(play::kRestart);
  } else if (GameManager* gm = GameManager::instance.get()) {
    gm->RestartLevel();
  }
}

void GameMenu::BT_Menu() {
  // Shares the latch with BT_Restart, so after a restart press this button does nothing until the
  // next Show.
  if (leaving_) return;
  leaving_ = true;
  SoundManager::StopSfx("snoring");
  if (GameManager* gm = GameManager::instance.get()) gm->countOfRestarts = -1;
  play::Click();
  if (play::RemoteAb1())
    play::ShowInterstitial(play::kExit);
  else
    Exit();
}

void GameMenu::Exit() {
  qe::Ref<GameMenu> self(this);
  MenuManager* mm = MenuManager::instance.get();
  Shutter* s = mm ? mm->shutter.get() : nullptr;
  // Used both as the shutter's step and directly, so the level is left even without a shutter.
  auto step = [self] {
    if (GameMenu* g = self.get()) g->sh_BT_Exit();
  };
  if (s)
    s->Show(step, 0);
  else
    step();
}

void GameMenu::sh_BT_Exit() {
  Hide();
  // Reads levelType to choose the screens, so it comes before the level is ended.
  LeaveLevelScreens();
  if (GameManager* gm = GameManager::instance.get()) gm->t_ExitLevel();
}

void GameMenu::LeaveLevelScreens() {
  MenuManager* mm = MenuManager::instance.get();
  GameManager* gm = GameManager::instance.get();
  // Both managers are needed: without GameManager the kind of level is unknown, and no screen is
  // shown.
  if (!mm || !gm) return;
  if (gm->levelType == GameManager::TypeOfGame::Level) {
    if (Menu* hud = mm->HUDMenu.get()) hud->Show();
    if (Menu* levels = mm->levelsMenu.get()) levels->Show();
  } else {
    if (Menu* main = mm->mainMenu.get()) main->Show();
    Background::Set(0);
    if (SoundManager* sm = SoundManager::instance.get()) sm->PlayMusic("musicMenu", true, 1);
  }
}

void GameMenu::BT_Skipp() {
  play::Click();
  // The press only asks for the video under the name "skip"; it does not touch the level itself.
  play::ShowRewardedVideo("skip");
}

void GameMenu::Describe(qe::Reflect<GameMenu> r) {
  QE_FIELD(r, item);
  QE_FIELD(r, itemCollected);
  QE_FIELD(r, timer);
  QE_FIELD(r, timerText);
  QE_FIELD(r, stage1);
  QE_FIELD(r, stage2);
  QE_FIELD(r, stage3);
  QE_FIELD(r, stage4);
  QE_FIELD(r, stage5);
  QE_FIELD(r, stage6);
  QE_FIELD(r, stage7);
  QE_FIELD(r, sr_item);
  QE_FIELD(r, sr_shadow);
  QE_FIELD(r, skipButton);
  QE_FIELD(r, skipText);
  QE_METHOD(r, BT_Pause);
  QE_METHOD(r, BT_Restart);
  QE_METHOD(r, BT_Menu);
  QE_METHOD(r, BT_Skipp);
  QE_METHOD(r, Exit);
  QE_METHOD(r, sh_BT_Exit);
}
