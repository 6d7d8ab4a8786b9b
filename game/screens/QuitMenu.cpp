/*
 * Shows the quit question with its sound and answers it through two buttons. Both set the
 * animator's state to 1 and do not call Menu::Hide themselves. Confirming also hides the settings
 * screen before asking the platform to quit.
 */
#include "game/screens/QuitMenu.h"

#include "engine/platform/Platform.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/MenuManager.h"

namespace {
void Click() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
}
}  // namespace

void QuitMenu::Show() {
  Menu::Show();
  // The text is fetched at every showing, so a language changed since the last one is picked up.
  ManualUpdate();
  SoundManager::PlaySfx("MoveIn", 0.3f, "sound", false, 2);
}

void QuitMenu::ManualUpdate() {
  // Without a localisation the authored question stays.
  if (!LocalisationManager::instance) return;
  if (qe::Text* t = description.get()) t->text = LocalisationManager::GetValue("quit");
}

void QuitMenu::BT_Close() {
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 1);
  Click();
  SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2);
}

// Quit comes last, after the click and closing sound have been requested.
void QuitMenu::BT_Ok() {
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 1);
  if (MenuManager* mm = MenuManager::instance.get())
    if (Menu* settings = mm->settingsMenu.get()) settings->Hide();
  Click();
  SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2);
  qe::Platform::Quit();  // the platform hears of it before the loop ends
}

void QuitMenu::Describe(qe::Reflect<QuitMenu> r) {
  QE_FIELD(r, description);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, BT_Ok);
}
