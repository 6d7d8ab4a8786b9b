/*
 * Shows a notice over a level; Open stops taps and sound before Show, and BT_Close undoes that.
 * Show alone touches neither.
 */
#include "game/screens/InformMenu.h"

#include "game/level/Universe.h"
#include "game/screens/DialogSteps.h"
#include "game/screens/MenuManager.h"

void InformMenu::Show() {
  Menu::Show();
  dialog::MoveIn();
}

void InformMenu::Open(std::string text) {
  if (qe::Text* t = info.get()) t->text = std::move(text);
  if (Universe* u = Universe::instance.get()) u->canTap = false;
  if (SoundManager* s = SoundManager::instance.get()) s->Pause(true);
  if (MenuManager* mm = MenuManager::instance.get())
    if (Menu* game = mm->gameMenu.get())
      if (game->onScene) game->Hide();
  Show();
}

void InformMenu::BT_Close() {
  dialog::StartClosing(*this);
  dialog::Click();
  dialog::MoveOut();
  MenuManager* mm = MenuManager::instance.get();
  Menu* win = mm ? mm->winMenu.get() : nullptr;
  // With the win screen up the level is over, so taps, sound and the in-level bar stay as they
  // are. Without a MenuManager the win screen counts as not up.
  if (!win || !win->onScene) {
    if (Universe* u = Universe::instance.get()) u->canTap = true;
    if (SoundManager* s = SoundManager::instance.get()) s->Pause(false);
    if (Menu* game = mm ? mm->gameMenu.get() : nullptr) game->Show();
  }
  Menu::Hide();
}

void InformMenu::Describe(qe::Reflect<InformMenu> r) {
  QE_FIELD(r, info);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, Open);
}
