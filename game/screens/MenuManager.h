#pragma once
// The registry of screens: one field per screen of the menu scene, the shutter, and every screen
// that was on when the scene came up, by object name. Screens start hidden; the game manager
// decides which one shows first.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/time/Routine.h"
#include "game/screens/Menu.h"

class Shutter;

class MenuManager : public qe::Component {
 public:
  static qe::Ref<MenuManager> instance;

  qe::ObjRef canvas;
  qe::Ref<Shutter> shutter;
  qe::Ref<Menu> mainMenu, dailyMenu;
  qe::Ref<Menu> settingsMenu, creditsMenu, quitMenu, edprMenu, processingMenu;
  qe::Ref<Menu> winMenu, winPuzzleMenu;
  qe::Ref<Menu> stageMenu, levelsMenu;
  qe::Ref<Menu> awardsMenu, proressAwardMenu;
  qe::ObjRef newAccessory;
  qe::Ref<Menu> trailMenu, wheelMenu, debugMenu, HUDMenu, finalMenu, gameMenu, rateMenu, crossPromoMenu;
  qe::ObjRef awardGUI, rewardGUI;

  // By object name, in the order they were found (a later one of the same name replaces).
  std::vector<std::pair<std::string, qe::Ref<Menu>>> screens;

  void Awake() override;

  Menu* GetScreen(const std::string& name) const;
  Menu* GetLevelMenu() const { return levelsMenu.get(); }
  void ShowMainMenu();
  void GoToNextStage();
  qe::Routine c_GoToNextStage();

  static void Describe(qe::Reflect<MenuManager> r);
};
