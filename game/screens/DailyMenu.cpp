/*
 * Blocks level taps while the introduction is open, and on closing records it as seen and hands
 * the level back.
 */
#include "game/screens/DailyMenu.h"

#include "engine/anim/Animator.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/screens/NavSupport.h"

void DailyMenu::Show() {
  Menu::Show();
  SoundManager::PlaySfx("MoveIn", 0.3f, "sound", false, 2);
  // Over a level the taps wait until the introduction is closed.
  if (Universe* u = Universe::instance.get()) u->canTap = false;
}

void DailyMenu::BT_Close() {
  // TimerManager::Awake reads this value: while it is 0, each boot marks the countdown as
  // finished.
  qe::PlayerPrefs::SetInt("dailyInfo", 1);
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 1);
  nav::Click();
  SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2);
  Menu* win = nav::Screen(&MenuManager::winMenu);
  // Time scale, taps, sound and the game screen are restored only over a level, and not while the
  // win screen is up.
  if ((!win || !win->onScene) && Universe::instance) {
    if (GameManager* gm = GameManager::instance.get()) qe::Time::SetTimeScale(gm->timescale_game);
    Universe::instance->canTap = true;
    if (SoundManager* sm = SoundManager::instance.get()) sm->Pause(false);
    nav::ShowScreen(&MenuManager::gameMenu);
  }
  Hide();
}

void DailyMenu::Describe(qe::Reflect<DailyMenu> r) { QE_METHOD(r, BT_Close); }
