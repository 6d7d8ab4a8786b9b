#pragma once
// What every animal shares: its animator ("state" 0 normal, 3 reaction, 4 awake) and the
// tidy-up of an animal that fell off the level.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/physics/Rigidbody2D.h"

class Animal : public qe::Component {
 public:
  static constexpr float kFallenY = -50;
  qe::Ref<qe::Animator> ani;

  void Awake() override;
  void Update() override;

  void SetState(int state);
  qe::Rigidbody2D* body() const { return GetComponent<qe::Rigidbody2D>(); }

  static void Describe(qe::Reflect<Animal> r) { QE_FIELD(r, ani); }
};

// The win silences the animals.
bool LevelWon();
