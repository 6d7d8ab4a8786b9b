/*
 * Runs the final celebration screen, whose buttons leave for the next level, the level list, the
 * main menu or a link. Calls that need a manager or the shutter check for it first, so a missing
 * one skips that step. The way home goes through the shutter: BT_Back closes it and sh_BT_Home
 * runs as its step.
 */
#include "game/screens/FinalMenu.h"

#include "engine/core/GameObject.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PlayCalls.h"
#include "game/screens/Shutter.h"
#include "game/services/SocialManager.h"

namespace {
Shutter* TheShutter() {
  MenuManager* mm = play::MM();
  return mm ? mm->shutter.get() : nullptr;
}
}  // namespace

// Plays the win sound, turns the screen on and only then opens the shutter, so the screen is
// already there when the view clears.
void FinalMenu::Show() {
  SoundManager::PlaySfx("win", 1, "sound", false, 2);
  Menu::Show();
  if (Shutter* s = TheShutter()) s->Hide(0, {}, 0);
}

void FinalMenu::RemoveConfetti() {
  if (Confetti* c = confetti.get()) {
    c->Stop();
    c->Clear();
  }
}

void FinalMenu::NextLevel() {
  GameManager* gm = play::GM();
  // Reset before the level check, so the count is back at -1 even when no next level follows.
  if (gm) gm->countOfRestarts = -1;
  play::Click();
  // On level 24 the press ends here: the click is heard, and the level and the top bar stay as
  // they are.
  if (!gm || gm->currentLevel == 24) return;
  gm->NextLevel();
  if (MenuManager* mm = play::MM())
    if (Menu* hud = mm->HUDMenu.get()) hud->Hide();
}

void FinalMenu::Exit() {
  if (GameManager* gm = play::GM()) gm->countOfRestarts = -1;
  play::Click();
}

void FinalMenu::BT_ExitLevel() {
  RemoveConfetti();
  play::ShowInterstitial(play::kExit);
}

void FinalMenu::sh_BT_LevelsMenu() {
  // The level is left first, even when there is no MenuManager to show the list.
  if (GameManager* gm = play::GM()) gm->t_ExitLevel();
  MenuManager* mm = play::MM();
  if (!mm) return;
  if (Menu* levels = mm->levelsMenu.get()) levels->Show();
  if (Menu* game = mm->gameMenu.get()) game->Hide();
  if (Menu* win = mm->winMenu.get()) win->Hide();
  if (Menu* hud = mm->HUDMenu.get()) hud->Show();
}

void FinalMenu::BT_Back() {
  play::Click();
  // The step may run after this screen is gone, so it holds a Ref and does nothing once that gives
  // null.
  qe::Ref<FinalMenu> self(this);
  auto step = [self] {
    if (FinalMenu* f = self.get()) f->sh_BT_Home();
  };
  if (Shutter* s = TheShutter())
    s->Show(step, 0);
  else
    step();
}

void FinalMenu::sh_BT_Home() {
  Hide();
  // The main menu's Show opens the shutter that BT_Back closed.
  if (MenuManager* mm = play::MM()) mm->ShowMainMenu();
}

void FinalMenu::BT_MoreGames() {
  play::Click();
  play::CallManager("LinksManager", "MoreGames");
}

void FinalMenu::BT_Facebook() {
  play::Click();
  play::CallManager("LinksManager", "Facebook");
  // Reported whatever the link call did, as its result is not looked at.
  if (SocialManager* s = SocialManager::instance.get()) s->ReportDelayedAchievement("facebook");
}

void FinalMenu::BT_ios() {
  play::Click();
  play::CallManager("LinksManager", "Link_iOS");
}

void FinalMenu::BT_android() {
  play::Click();
  play::CallManager("LinksManager", "Link_Android");
}

void FinalMenu::Describe(qe::Reflect<FinalMenu> r) {
  QE_FIELD(r, confetti);
  QE_METHOD(r, RemoveConfetti);
  QE_METHOD(r, NextLevel);
  QE_METHOD(r, Exit);
  QE_METHOD(r, BT_ExitLevel);
  QE_METHOD(r, sh_BT_LevelsMenu);
  QE_METHOD(r, BT_Back);
  QE_METHOD(r, sh_BT_Home);
  QE_METHOD(r, BT_MoreGames);
  QE_METHOD(r, BT_Facebook);
  QE_METHOD(r, BT_ios);
  QE_METHOD(r, BT_android);
}
