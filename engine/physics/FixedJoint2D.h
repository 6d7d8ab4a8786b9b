#pragma once
// Welds the two bodies in the pose they have when the joint is made. frequency 0 is rigid;
// above 0 the weld springs back at that frequency (Hz) with `dampingRatio`.
#include "engine/physics/Joint2D.h"

namespace qe {

class FixedJoint2D : public Joint2D {
 public:
  float frequency() const { return frequency_; }
  float dampingRatio() const { return dampingRatio_; }

  static void Describe(Reflect<FixedJoint2D> r);

 protected:
  b2Joint* Make(b2World& world, b2Body* self, b2Body* other, Vec2 worldAnchor, Vec2 worldConnectedAnchor) override;

 private:
  float frequency_ = 0;
  float dampingRatio_ = 0;
};

}  // namespace qe
