#pragma once
// A warning icon while the frame rate is held below 60 (battery saving).
#include "engine/core/Component.h"

class Battery : public qe::Component {
 public:
  qe::ObjRef iconBattery;
  void Update() override;
  static void Describe(qe::Reflect<Battery> r);
};
