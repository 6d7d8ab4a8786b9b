#pragma once
// Keeps the two anchors `distance` apart (a rod), or at most that far (a rope) with
// maxDistanceOnly. autoConfigureDistance measures the distance the anchors have when the
// joint is made with its current settings.
#include "engine/physics/Joint2D.h"

namespace qe {

class DistanceJoint2D : public Joint2D {
 public:
  DistanceJoint2D() : Joint2D(false) {}
  float distance() const { return distance_; }
  void SetDistance(float distance);  // 0.005 to 1e5; turns autoConfigureDistance off
  bool maxDistanceOnly() const { return maxDistanceOnly_; }
  void SetMaxDistanceOnly(bool rope);

  static void Describe(Reflect<DistanceJoint2D> r);

 protected:
  b2Joint* Make(b2World& world, b2Body* self, b2Body* other, Vec2 worldAnchor, Vec2 worldConnectedAnchor) override;

 private:
  float distance_ = 1;
  bool autoConfigureDistance_ = true;
  bool maxDistanceOnly_ = false;
};

}  // namespace qe
