#pragma once
// Confirms erasing all progress; the erase happens behind the closed shutter, in one store
// commit, so a crash leaves either the old progress or a fresh start.
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class AskMenu : public Menu {
 public:
  qe::Ref<qe::Text> description;

  void Show() override;
  void BT_Close();
  void BT_Ok();
  void ClearProgress();

  static void Describe(qe::Reflect<AskMenu> r);
};
