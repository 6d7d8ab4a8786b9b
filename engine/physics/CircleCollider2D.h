#pragma once
// A circle of `radius` centred on `offset`. Under a non-uniform scale the larger scale wins.
#include "engine/physics/Collider2D.h"

namespace qe {

class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);  // 0.005 to 1e5

  void LocalShapes(std::vector<ShapeSpec>& out) const override;
  static void Describe(Reflect<CircleCollider2D> r);

 private:
  float radius_ = 0.5f;
};

}  // namespace qe
