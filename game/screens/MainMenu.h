#pragma once
// The first screen of the menu scene and the home of every "home" button. Showing it sets the
// stage, switches its camera on and opens the shutter.
#include "engine/core/Component.h"
#include "game/screens/Menu.h"

class MainMenu : public Menu {
 public:
  qe::ObjRef mainMenuCamera;
  qe::ObjRef dailyPuzzle;

  void Show() override;
  void Hide() override;

  static void Describe(qe::Reflect<MainMenu> r);
};
