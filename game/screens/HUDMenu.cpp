/*
 * Keeps the star total current by counting again on each Show and whenever the object is turned on
 * by other means.
 */
#include "game/screens/HUDMenu.h"

#include <string>

#include "game/progress/Progress.h"

void HUDMenu::Show() {
  Menu::Show();
  ManualUpdate();
}

void HUDMenu::OnEnable() { ManualUpdate(); }

void HUDMenu::ManualUpdate() {
  if (qe::Text* t = countOfStars.get()) t->text = std::to_string(Progress::TotalStars(0));
}

void HUDMenu::Describe(qe::Reflect<HUDMenu> r) {
  QE_FIELD(r, countOfStars);
  QE_METHOD(r, ManualUpdate);
}
