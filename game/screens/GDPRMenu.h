#pragma once
// The consent dialog over the main menu, shown at every opening until the player accepts.
#include "game/screens/Menu.h"

class GDPRMenu : public Menu {
 public:
  void Show() override;
  // The dialog belongs over the main menu: when code leaves the main menu, it goes too.
  void Update() override;
  void BT_Ok();
  void BT_Terms();
  void BT_Privacy();

  static void Describe(qe::Reflect<GDPRMenu> r);
};
