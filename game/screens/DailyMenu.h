#pragma once
// The daily puzzle's introduction: shown once the player has some progress, over the main menu
// or over a level, until it is closed.
#include "game/screens/Menu.h"

class DailyMenu : public Menu {
 public:
  void Show() override;
  void BT_Close();

  static void Describe(qe::Reflect<DailyMenu> r);
};
