#pragma once
// The top bar over the level list and the win screen: the player's star total.
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class HUDMenu : public Menu {
 public:
  qe::Ref<qe::Text> countOfStars;

  void Show() override;
  void OnEnable() override;
  void ManualUpdate();

  static void Describe(qe::Reflect<HUDMenu> r);
};
