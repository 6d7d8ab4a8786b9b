#pragma once
// Squeals when an animal bumps it, at most once every 1.5 seconds.
#include "engine/time/Routine.h"
#include "game/level/Animal.h"

class Pig : public Animal {
 public:
  bool contacted = false;

  void OnCollisionEnter2D(const qe::Collision2D& col) override;
  qe::Routine Contact();

  static void Describe(qe::Reflect<Pig> r) { QE_FIELD(r, contacted); }
};
