#pragma once
// The back key's dialog: close it, or confirm and quit the game.
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class QuitMenu : public Menu {
 public:
  qe::Ref<qe::Text> description;

  void Show() override;
  void ManualUpdate();
  void BT_Close();
  void BT_Ok();

  static void Describe(qe::Reflect<QuitMenu> r);
};
