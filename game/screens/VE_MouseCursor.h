#pragma once
// An on-screen cursor for screen recordings: follows the mouse in the world of the main camera
// and shows its pressed picture on the frame the left button goes down.
#include "engine/core/Component.h"

class VE_MouseCursor : public qe::Component {
 public:
  qe::ObjRef cursor, cursor_click;

  void Update() override;
  static void Describe(qe::Reflect<VE_MouseCursor> r);
};
