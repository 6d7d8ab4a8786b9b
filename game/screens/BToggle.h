#pragma once
// A two-state toggle: its `toggle` object is visible exactly when it is on (the page dots).
#include "engine/core/Component.h"

class BToggle : public qe::Component {
 public:
  bool _isOn = false;
  qe::ObjRef toggle;

  void isOn(bool value);
  // Reading re-applies the state to `toggle` as well.
  bool isOn();

  static void Describe(qe::Reflect<BToggle> r);
};
