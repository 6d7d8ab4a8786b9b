#pragma once
// The game's one sound toggle: all on, music off, all off, and round again, with an icon per state.
#include "engine/core/Component.h"

class SoundButton : public qe::Component {
 public:
  qe::ObjRef iconMusic;  // music and sounds on
  qe::ObjRef iconSound;  // sounds only
  qe::ObjRef iconMute;   // both off

  void BT_Click();
  void ManualUpdate();
  // 0 all muted, 1 sounds only, 2 all on; any other value changes nothing.
  void SetMute(int type);

  static void Describe(qe::Reflect<SoundButton> r);
};
