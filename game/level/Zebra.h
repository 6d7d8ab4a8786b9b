#pragma once
// Jumps when tapped while the sensor under its feet touches something; items, coins and the
// dead line are not ground.
#include "game/level/Animal.h"

class Zebra : public Animal {
 public:
  static constexpr qe::Vec2 kJump{0, 1700};
  bool isCanJump = true;

  void OnMouseDown() override;
  void OnTriggerEnter2D(qe::Collider2D* other) override;
  void OnTriggerExit2D(qe::Collider2D* other) override;

  static bool CountsAsGround(const qe::Collider2D* other);
  static void Describe(qe::Reflect<Zebra> r) { QE_FIELD(r, isCanJump); }
};
