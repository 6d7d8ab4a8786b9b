/*
 * Adapts the stage selection to the shared pager, reading the current page live from the menu.
 */
#pragma once
// The stage selection's pager.
#include "game/screens/StageMenu.h"
#include "game/screens/SwipePager.h"

class SwipeStageMenu : public SwipePager {
 public:
  qe::Ref<StageMenu> scriptMenu;

  void Awake() override;
  static void Describe(qe::Reflect<SwipeStageMenu> r);

 protected:
  int32_t CurrentPage() const override;
};
