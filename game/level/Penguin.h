#pragma once
// Spins away from any animal that hits it (always the first way when fixDirection is set).
#include <cstdint>

#include "engine/time/Routine.h"
#include "game/level/Animal.h"

class Penguin : public Animal {
 public:
  bool fixDirection = false;
  bool oneTime = false;
  int32_t power = 0;
  bool contacted = false;

  void OnCollisionEnter2D(const qe::Collision2D& col) override;
  qe::Routine Contact();

  static void Describe(qe::Reflect<Penguin> r);
};
