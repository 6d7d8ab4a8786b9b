#pragma once
// Switches between its normal, round form (state 0) and its square, crazy form (state 3) at
// every tap; the forms' clips swap the colliders.
#include <cstdint>

#include "game/level/Animal.h"

class Cow : public Animal {
 public:
  bool isSquare = false;
  int32_t state = 0;

  void Awake() override;
  void Update() override;
  void OnMouseDown() override;

  static void Describe(qe::Reflect<Cow> r);
};
