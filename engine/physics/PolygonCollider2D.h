#pragma once
// One convex polygon of up to 8 points (see PolygonPoints for the rules), moved by `offset`.
// A concave outline is authored as several PolygonCollider2D on one body.
#include "engine/physics/Collider2D.h"

namespace qe {

class PolygonCollider2D : public Collider2D {
 public:
  const std::vector<Vec2>& points() const { return points_.points; }
  // False (and a logged error, nothing changed) when the points break the polygon rules.
  bool SetPoints(std::vector<Vec2> points);

  void LocalShapes(std::vector<ShapeSpec>& out) const override;
  static void Describe(Reflect<PolygonCollider2D> r);

 private:
  PolygonPoints points_{{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}};
};

}  // namespace qe
