/*
 * Passes each settings button on to the manager or screen that does the work, with a click sound.
 * Other screens are reached through MenuManager and skipped when absent. Show refreshes the
 * headline and the sound toggle each time, as both may be stale from an earlier showing.
 */
#include "game/screens/SettingsMenu.h"

#include "engine/core/GameObject.h"
#include "game/audio/SoundButton.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/DialogSteps.h"
#include "game/screens/MenuManager.h"
#include "game/services/SocialManager.h"

void SettingsMenu::Awake() {
  Menu::Awake();
  // The policy button starts hidden, and nothing in this class turns it on.
  if (qe::GameObject* p = policyButton.get()) p->SetActive(false);
}

void SettingsMenu::Show() {
  Menu::Show();
  ManualUpdate();
  // The pause screen has a sound toggle too, so this one may have fallen behind the actual
  // setting.
  if (SoundButton* s = soundButton.get()) s->ManualUpdate();
  dialog::MoveIn();
}

void SettingsMenu::ManualUpdate() {
  if (qe::Text* t = Headline.get()) t->text = "Settings";
}

void SettingsMenu::BT_Close() { dialog::Close(*this); }

void SettingsMenu::BT_Credits() {
  if (MenuManager* mm = MenuManager::instance.get())
    if (Menu* credits = mm->creditsMenu.get()) credits->Show();
  dialog::Click();
}

void SettingsMenu::BT_NextLangugage() {
  dialog::Click();
  LocalisationManager::NextLangugage();
}

void SettingsMenu::BT_PrevLangugage() {
  dialog::Click();
  LocalisationManager::PrevLangugage();
}

void SettingsMenu::BT_Awards() {
  dialog::Click();
  // Without a signed-in platform its view never opens: the game's own awards screen shows instead.
  SocialManager* social = SocialManager::instance.get();
  // The own screen needs all of these: a platform that is present but not signed in, a registry
  // and an awards screen. Otherwise control falls through to the platform call at the end.
  if (social && social->platform() && !social->platform()->IsAuthenticated())
    if (MenuManager* mm = MenuManager::instance.get())
      if (Menu* awards = mm->awardsMenu.get()) {
        SocialManager::BT_ShowAchievements();  // still asks the platform to sign in
        awards->Show();
        return;
      }
  SocialManager::BT_ShowAchievements();
}

// The registry has no field for this screen, so it is looked up by object name among those found
// at scene start; if it was not found, only the click happens.
void SettingsMenu::BT_AskClear() {
  dialog::Click();
  if (MenuManager* mm = MenuManager::instance.get())
    for (const auto& [name, screen] : mm->screens)
      if (name == "AskMenu")
        if (Menu* ask = screen.get()) ask->Show();
}

void SettingsMenu::Describe(qe::Reflect<SettingsMenu> r) {
  QE_FIELD(r, soundButton);
  QE_FIELD(r, policyButton);
  QE_FIELD(r, Headline);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, BT_Credits);
  QE_METHOD(r, BT_NextLangugage);
  QE_METHOD(r, BT_PrevLangugage);
  QE_METHOD(r, BT_Awards);
  QE_METHOD(r, BT_AskClear);
}
