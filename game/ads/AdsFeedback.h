#pragma once
// The targets of the ads manager's continuation events: what Next, Restart and Exit mean
// depends on which of the in-level and win screens is up.
#include "engine/core/Component.h"

class AdsFeedback : public qe::Component {
 public:
  void Next();
  void Restart();
  void Exit();

  static void Describe(qe::Reflect<AdsFeedback> r);
};
