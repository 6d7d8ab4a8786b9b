#pragma once
// The testers' screen, reached only through the credits trick: frame-rate flag, the level bar
// hidden for captures, all levels open, progress cleared at once.
#include "game/screens/Menu.h"

class DebugMenu : public Menu {
 public:
  qe::ObjRef fps;

  void Show() override;
  void Hide() override;
  void BT_Close();
  void BT_Ads();
  void BT_FPS();
  void BT_DisableMenu();
  void BT_OpenLevels();
  void BT_ClearProgress();
  // Switches the capture component of the menu camera on (it sets the time scale every frame).
  void BT_Capture();

  static void Describe(qe::Reflect<DebugMenu> r);
};
