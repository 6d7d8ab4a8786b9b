/*
 * Asks for consent once and remembers the answer under the "gdpr" key. Show does nothing when that
 * key is not 0, so callers may call it at every opening. BT_Ok passes the consent on, stores the
 * key and closes, while the two text buttons leave the dialog up.
 */
#include "game/screens/GDPRMenu.h"

#include "engine/services/AdNetwork.h"
#include "engine/services/Services.h"
#include "engine/store/PlayerPrefs.h"
#include "game/screens/DialogSteps.h"
#include "game/screens/MenuManager.h"
#include "game/screens/NavSupport.h"

void GDPRMenu::Show() {
  if (qe::PlayerPrefs::GetInt("gdpr") != 0) return;
  // Holds the start-up banner back until the third start after consent.
  qe::PlayerPrefs::SetInt("bootup_promo", 0);
  Menu::Show();
}

void GDPRMenu::Update() {
  MenuManager* mm = MenuManager::instance.get();
  const Menu* main = mm ? mm->mainMenu.get() : nullptr;
  // Plain hide, without the closing animation or its sounds. With no main menu to ask, the dialog
  // stays.
  if (main && !main->onScene) Menu::Hide();
}

void GDPRMenu::BT_Ok() {
  qe::Services::Ads().SetHasUserConsent(true);
  qe::PlayerPrefs::SetInt("gdpr", 1);
  dialog::Close(*this);
}

void GDPRMenu::BT_Terms() {
  dialog::Click();
  nav::CallByName("LinksManager", "TermsConditions");
}

void GDPRMenu::BT_Privacy() {
  dialog::Click();
  nav::CallByName("LinksManager", "PrivacyPolicy");
}

void GDPRMenu::Describe(qe::Reflect<GDPRMenu> r) {
  QE_METHOD(r, BT_Ok);
  QE_METHOD(r, BT_Terms);
  QE_METHOD(r, BT_Privacy);
}
