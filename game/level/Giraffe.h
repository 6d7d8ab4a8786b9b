#pragma once
// Topples, once, when an animal bumps it. The topple clip's "a_Fall" cue tips the long body
// over, away from the bumper.
#include "game/level/Animal.h"

class Giraffe : public Animal {
 public:
  bool isFall = false;
  float fallImpulse = 12;  // angular impulse of the cue, newton-metre-seconds

  void OnCollisionEnter2D(const qe::Collision2D& col) override;
  void a_Fall();

  static void Describe(qe::Reflect<Giraffe> r);

 private:
  float side_ = 1;  // +1: tip counter-clockwise (bumped from the right)
};
