#pragma once
// The sleeper every level is about: a bump by another animal sets it rocking (and disarms the
// dead lines); tipped past about 23 degrees, by anything, it wakes and the level is won.
#include "game/level/Animal.h"

class Elephant : public Animal {
 public:
  static constexpr float kTorque = 1000;
  static constexpr float kTilt = 0.2f;  // quaternion z, about 23 degrees

  qe::ObjRef otherAnimal;
  bool preAwakened = false;
  bool awakened = false;

  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const qe::Collision2D& col) override;

  // The achievement of the animal that bumped it, "" when none matches.
  static const char* AchievementFor(std::string_view animalName);

  static void Describe(qe::Reflect<Elephant> r);

 private:
  void PreAwaken();
  void Awaken();
};
