#pragma once
// The celebration after the last level of the last stage: confetti, home, the studio's other
// games, its social page and the game's store page.
#include "game/screens/Confetti.h"
#include "game/screens/Menu.h"

class FinalMenu : public Menu {
 public:
  qe::Ref<Confetti> confetti;

  void Show() override;
  void RemoveConfetti();
  void NextLevel();
  void Exit();
  void BT_ExitLevel();
  void sh_BT_LevelsMenu();
  void BT_Back();
  void sh_BT_Home();
  void BT_MoreGames();
  void BT_Facebook();
  void BT_ios();
  void BT_android();

  static void Describe(qe::Reflect<FinalMenu> r);
};
