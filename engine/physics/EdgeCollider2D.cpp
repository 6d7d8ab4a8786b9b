/*
 * Checks and stores an edge chain, and hands it to the physics system as one Edge shape with the
 * offset applied.
 */
#include "engine/physics/EdgeCollider2D.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace qe {

bool EdgeCollider2D::SetPoints(std::vector<Vec2> points) {
  if (std::string err = CheckEdgeChain(points); !err.empty()) {
    Log::Error("EdgeCollider2D on " + name() + ": " + err + "; ignored");
    return false;
  }
  points_.points = std::move(points);
  ShapeChanged();
  return true;
}

void EdgeCollider2D::LocalShapes(std::vector<ShapeSpec>& out) const {
  ShapeSpec s;
  s.kind = ShapeSpec::Edge;
  s.points = points_.points;
  // Shifts the copy; points_ stays as authored, so rebuilds do not add the offset twice.
  for (Vec2& p : s.points) p += offset();
  out.push_back(std::move(s));
}

void EdgeCollider2D::Describe(Reflect<EdgeCollider2D> r) { r.Field("points", &EdgeCollider2D::points_); }

}  // namespace qe
