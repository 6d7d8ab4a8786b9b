#pragma once
// The first screen of the menu scene and the home of every "home" button. Showing it sets the
// stage, switches its camera on and opens the shutter. A brand-new player's play button goes
// straight into the first level.
#include "engine/core/Component.h"
#include "game/screens/Menu.h"

class MainMenu : public Menu {
 public:
  qe::ObjRef mainMenuCamera;
  qe::ObjRef dailyPuzzle;

  void Show() override;
  void Hide() override;
  void OnRepaint() override;

  void StartFirstLevel();
  void BT_PlayGame();
  void sh_BT_PlayGame();
  // Screens that other parts of the game bring; nothing happens while they are absent.
  void BT_Settings();
  void BT_RateIt();
  void BT_Awards();
  void BT_Score();
  void BT_Facebook();
  void BT_Logo();
  void BT_MoreGames();
  void BT_TestAds();

  static void Describe(qe::Reflect<MainMenu> r);
};
