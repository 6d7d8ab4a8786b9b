#pragma once
// Switches a level's decor groups to the current stage's theme, every frame.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

class Suit : public qe::Component {
 public:
  int32_t suit = 0;  // the theme when the level runs without the game manager
  std::vector<qe::ObjRef> clear, wildwest, pirates, snow, halloween, christmass, space;

  void Update() override;
  void Apply(int theme, bool withGameManager);

  static void Describe(qe::Reflect<Suit> r);
};
