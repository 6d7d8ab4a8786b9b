/*
 * Runs the skip question over a level. Show blocks taps on the level. BT_Close gives them back and
 * returns to the game screen, while BT_Ok hides that screen and asks for a rewarded video.
 */
#include "game/screens/SkipMenu.h"

#include "engine/core/GameObject.h"
#include "game/audio/SoundManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PlayCalls.h"

void SkipMenu::Show() {
  Menu::Show();
  play::SetCanTap(false);
  SoundManager::PlaySfx("MoveIn", 0.3f, "sound", false, 2);
}

void SkipMenu::BT_Close() {
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 1);
  play::Click();
  SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2);
  play::SetCanTap(true);
  // Lifts the sound manager's pause before the game screen returns.
  if (SoundManager* sm = SoundManager::instance.get()) sm->Pause(false);
  Hide();
  if (MenuManager* mm = MenuManager::instance.get())
    if (Menu* game = mm->gameMenu.get()) game->Show();
}

void SkipMenu::BT_Ok() {
  MenuManager* mm = MenuManager::instance.get();
  if (mm)
    if (Menu* game = mm->gameMenu.get()) game->Hide();
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 1);
  play::Click();
  // Only a refusal is handled here. When the request is accepted, taps stay blocked and the game
  // screen stays hidden as this method returns.
  if (!play::ShowRewardedVideo("skip")) {
    // No advertisement can come: the level goes on with its overlay rather than frozen without it.
    play::SetCanTap(true);
    if (mm)
      if (Menu* game = mm->gameMenu.get()) game->Show();
  }
}

void SkipMenu::Describe(qe::Reflect<SkipMenu> r) {
  QE_FIELD(r, description);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, BT_Ok);
}
