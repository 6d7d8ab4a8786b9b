#pragma once
// The daily-puzzle button of the main menu: play now with a badge when a puzzle is ready, or
// the time left until the next one.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class DailyPuzzle : public qe::Component {
 public:
  qe::Ref<qe::Text> text;  // the time left
  qe::ObjRef playNow, playNext;
  qe::Ref<qe::Button> button;  // its animator has "idle" and "moving"
  qe::ObjRef newIcon;
  int32_t currentPuzzle = 0;
  int32_t levelStatus = 0;

  void OnRepaint() override;
  void BT_Play();

  static void Describe(qe::Reflect<DailyPuzzle> r);

 private:
  void Animate(const char* state);
};
