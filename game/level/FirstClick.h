#pragma once
// Marks the object whose first tap starts the level's countdown.
#include "engine/core/Component.h"

class FirstClick : public qe::Component {
 public:
  void OnMouseDown() override;
  static void Describe(qe::Reflect<FirstClick>) {}
};
