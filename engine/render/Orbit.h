#pragma once
// Moves its object round a centre at a steady angular speed (decor, demo scenes), on game
// time. The centre is in the parent's space.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

class Orbit : public Component {
 public:
  Vec2 centre;
  float radius = 1;
  float degreesPerSecond = 90;
  float angle = 0;      // degrees, where it is now
  bool turn = false;    // also turn the object to face along its path

  void Update() override;
  static void Describe(Reflect<Orbit> r);
};

}  // namespace qe
