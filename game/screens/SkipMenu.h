#pragma once
// Asks whether to watch a rewarded advertisement to skip the level.
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class SkipMenu : public Menu {
 public:
  qe::Ref<qe::Text> description;

  void Show() override;
  void BT_Close();
  void BT_Ok();

  static void Describe(qe::Reflect<SkipMenu> r);
};
