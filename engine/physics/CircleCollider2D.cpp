/*
 * Checks and stores a circle's radius and describes the circle, in local space, as one shape.
 */
#include "engine/physics/CircleCollider2D.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace qe {

void CircleCollider2D::SetRadius(float radius) {
  using namespace physics_limits;
  // Half of kMinSize, because the limit is meant for the full width: radius 0.005 gives a circle
  // 0.01 across, the box's smallest side.
  if (!IsFinite(radius) || radius < kMinSize * 0.5f || radius > kMaxCoordinate) {
    Log::Error("CircleCollider2D on " + name() + ": radius must be finite and between 0.005 and 1e5; ignored");
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

void CircleCollider2D::LocalShapes(std::vector<ShapeSpec>& out) const {
  ShapeSpec s;
  s.kind = ShapeSpec::Circle;
  s.center = offset();
  s.radius = radius_;
  out.push_back(std::move(s));
}

void CircleCollider2D::Describe(Reflect<CircleCollider2D> r) {
  r.Field("radius", &CircleCollider2D::radius_).Range(physics_limits::kMinSize * 0.5, physics_limits::kMaxCoordinate);
}

}  // namespace qe
