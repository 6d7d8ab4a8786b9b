#pragma once
// An open polyline (ground, walls), collided from both sides. Each segment becomes its own
// Box2D edge: Box2D 2.4's chains are one-sided, which would let bodies fall through ground
// authored right to left.
#include "engine/physics/Collider2D.h"

namespace qe {

class EdgeCollider2D : public Collider2D {
 public:
  const std::vector<Vec2>& points() const { return points_.points; }
  // False (and a logged error, nothing changed) when the points break the edge rules.
  bool SetPoints(std::vector<Vec2> points);

  void LocalShapes(std::vector<ShapeSpec>& out) const override;
  static void Describe(Reflect<EdgeCollider2D> r);

 private:
  EdgePoints points_{{{-0.5f, 0}, {0.5f, 0}}};
};

}  // namespace qe
