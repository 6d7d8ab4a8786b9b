#pragma once
// Keeps a particle effect moving while the game is frozen (pause screens): below a time scale
// of 0.01 it advances the system, and its children, by the frame's real time.
#include "engine/core/Component.h"

class UnscaledTimeParticle : public qe::Component {
 public:
  void Update() override;
  static void Describe(qe::Reflect<UnscaledTimeParticle>) {}
};
