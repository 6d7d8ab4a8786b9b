/*
 * Counts the hidden presses from zero at each Show, so they must all fall within one opening, and
 * checks them only in BT_Close. The two link buttons reach LinksManager by object and method name.
 */
#include "game/screens/CreditsMenu.h"

#include "game/screens/DialogSteps.h"
#include "game/screens/MenuManager.h"
#include "game/screens/NavSupport.h"

void CreditsMenu::Show() {
  Menu::Show();
  dialog::MoveIn();
  pressedTrick = 0;
}

void CreditsMenu::ButtonTrick() { ++pressedTrick; }

void CreditsMenu::BT_Close() {
  // With 7, an eighth press spoils the match; a trickCount of 0 or less turns the trick off.
  if (trickCount > 0 && pressedTrick == trickCount)
    if (MenuManager* mm = MenuManager::instance.get())
      if (Menu* debug = mm->debugMenu.get()) debug->Show();
  dialog::Close(*this);
}

void CreditsMenu::BT_Privacy() {
  dialog::Click();
  nav::CallByName("LinksManager", "PrivacyPolicy");
}

void CreditsMenu::BT_Terms() {
  dialog::Click();
  nav::CallByName("LinksManager", "TermsConditions");
}

void CreditsMenu::Describe(qe::Reflect<CreditsMenu> r) {
  QE_FIELD(r, pressedTrick);
  QE_FIELD(r, trickCount);
  QE_FIELD(r, Headline);
  QE_FIELD(r, text1);
  QE_FIELD(r, text2);
  QE_FIELD(r, text3);
  QE_FIELD(r, text4);
  QE_METHOD(r, ButtonTrick);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, BT_Privacy);
  QE_METHOD(r, BT_Terms);
}
