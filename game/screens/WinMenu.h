#pragma once
// The screen over a won level. The level controller prepares its stars before showing it:
// star1 for the win, star2 for the item, star3 for the countdown.
#include <cstdint>

#include "game/screens/Menu.h"

class WinMenu : public Menu {
 public:
  qe::ObjRef star1, star2, star3;
  qe::ObjRef star1OnScene, star2OnScene, star3OnScene;
  int32_t countOfStars = 0;

  void Show() override;

  static void Describe(qe::Reflect<WinMenu> r);
};
