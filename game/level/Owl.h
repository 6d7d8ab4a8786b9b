#pragma once
// Hangs still (kinematic) until tapped, then drops; hoots on landing, louder the faster.
#include "engine/physics/CircleCollider2D.h"
#include "game/level/Animal.h"

class Owl : public Animal {
 public:
  bool isHeavy = false;

  void OnMouseDown() override;
  void OnCollisionEnter2D(const qe::Collision2D& col) override;

  static void Describe(qe::Reflect<Owl> r) { QE_FIELD(r, isHeavy); }
};
