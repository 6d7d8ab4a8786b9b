#pragma once
// The base of drawn widgets (images, texts): colour times alpha ("alpha" is what fade tweens
// and animator clips move). Only a widget marked as a raycast target whose object has a
// pointer handler (or a button) takes presses.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

class Graphic : public Component {
 public:
  Color color;
  float alpha = 1;
  bool raycastTarget = false;

  static void Describe(Reflect<Graphic> r);
};

// Components that want presses on their object's widget (a Graphic marked raycastTarget).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(Vec2 /*screenPixels*/) {}
  // The press ended; `inside` when over the same widget.
  virtual void OnPointerUp(Vec2 /*screenPixels*/, bool /*inside*/) {}
  virtual void OnPointerClick(Vec2 /*screenPixels*/) {}
};

}  // namespace qe
