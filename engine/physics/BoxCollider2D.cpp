/*
 * Checks and stores a rectangle's size and turns it into the polygon that physics fixtures are
 * described by.
 */
#include "engine/physics/BoxCollider2D.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace qe {

void BoxCollider2D::SetSize(Vec2 size) {
  using namespace physics_limits;
  if (!IsFinite(size) || size.x < kMinSize || size.y < kMinSize || size.x > kMaxCoordinate || size.y > kMaxCoordinate) {
    Log::Error("BoxCollider2D on " + name() + ": size must be finite and between 0.01 and 1e5; ignored");
    return;
  }
  size_ = size;
  ShapeChanged();
}

void BoxCollider2D::LocalShapes(std::vector<ShapeSpec>& out) const {
  const Vec2 o = offset(), h = size_ * 0.5f;
  ShapeSpec s;
  s.kind = ShapeSpec::Polygon;
  // Corners run counter-clockwise from the lower left: size 2 by 1 at offset (0, 0) gives (-1,
  // -0.5), (1, -0.5), (1, 0.5), (-1, 0.5).
  s.points = {{o.x - h.x, o.y - h.y}, {o.x + h.x, o.y - h.y}, {o.x + h.x, o.y + h.y}, {o.x - h.x, o.y + h.y}};
  out.push_back(std::move(s));
}

void BoxCollider2D::Describe(Reflect<BoxCollider2D> r) { r.Field("size", &BoxCollider2D::size_); }

}  // namespace qe
