/*
 * Holds a checked convex outline and turns it into one polygon shape: SetPoints replaces the
 * points only after CheckPolygon accepts them, and LocalShapes hands out a shifted copy.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace qe {

bool PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
  if (std::string err = CheckPolygon(points); !err.empty()) {
    Log::Error("PolygonCollider2D on " + name() + ": " + err + "; ignored");
    return false;
  }
  points_.points = std::move(points);
  ShapeChanged();
  return true;
}

void PolygonCollider2D::LocalShapes(std::vector<ShapeSpec>& out) const {
  ShapeSpec s;
  s.kind = ShapeSpec::Polygon;
  s.points = points_.points;
  // The offset goes into the copy, so points_ stays as authored.
  for (Vec2& p : s.points) p += offset();
  out.push_back(std::move(s));
}

void PolygonCollider2D::Describe(Reflect<PolygonCollider2D> r) { r.Field("points", &PolygonCollider2D::points_); }

}  // namespace qe
