#pragma once
// Shown while an advertisement is being prepared. Hiding only starts the closing animation;
// its end cue A_Hide takes the screen down.
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class ProcessingMenu : public Menu {
 public:
  qe::Ref<qe::Text> processingText;

  void Hide() override;
  void A_Hide() { Menu::Hide(); }

  static void Describe(qe::Reflect<ProcessingMenu> r);
};
