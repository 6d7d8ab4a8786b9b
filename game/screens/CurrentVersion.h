#pragma once
// The rights line with the range ending in the current year, every frame.
#include "engine/core/Component.h"

class CurrentVersion : public qe::Component {
 public:
  void Update() override;
  static void Describe(qe::Reflect<CurrentVersion>) {}
};
