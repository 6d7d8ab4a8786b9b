#pragma once
// The level selection's pager; a drag holds the level buttons, so a swipe that ends on one
// does not start its level.
#include "game/screens/LevelsMenu.h"
#include "game/screens/SwipePager.h"

class SwipeLevelsMenu : public SwipePager {
 public:
  qe::Ref<LevelsMenu> scriptMenu;

  void Awake() override;
  static void Describe(qe::Reflect<SwipeLevelsMenu> r);

 protected:
  int32_t CurrentPage() const override;
  void OnDrag() override;
  void OnSwipeEnded() override;
};
