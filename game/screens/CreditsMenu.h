#pragma once
// The credits: terms, privacy, and the testers' hidden way to the debug screen (an unmarked
// control pressed exactly `trickCount` times before closing).
#include <cstdint>

#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class CreditsMenu : public Menu {
 public:
  int32_t pressedTrick = 0;
  int32_t trickCount = 7;
  qe::Ref<qe::Text> Headline, text1, text2, text3, text4;

  void Show() override;
  void ButtonTrick();
  void BT_Close();
  void BT_Privacy();
  void BT_Terms();

  static void Describe(qe::Reflect<CreditsMenu> r);
};
