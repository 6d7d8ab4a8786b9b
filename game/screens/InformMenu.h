#pragma once
// A notice over a running level (a hint, say). Opening it through Open blocks the level's taps
// and holds the sound; closing gives both back unless the win screen has come up meanwhile.
#include <string>

#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class InformMenu : public Menu {
 public:
  qe::Ref<qe::Text> info;

  void Show() override;
  void BT_Close();
  // Shows `text` over the level: taps blocked, sound held, the in-level bar hidden.
  void Open(std::string text);

  static void Describe(qe::Reflect<InformMenu> r);
};
