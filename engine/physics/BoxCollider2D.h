#pragma once
// A rectangle of `size` centred on `offset`, in its object's local space.
#include "engine/physics/Collider2D.h"

namespace qe {

class BoxCollider2D : public Collider2D {
 public:
  Size2 size() const { return size_; }
  void SetSize(Vec2 size);  // both sides at least 0.01

  void LocalShapes(std::vector<ShapeSpec>& out) const override;
  static void Describe(Reflect<BoxCollider2D> r);

 private:
  Size2 size_{1, 1};
};

}  // namespace qe
