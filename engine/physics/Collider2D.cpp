/*
 * Keeps a collider's settings and its live Box2D fixtures in step, and answers where the collider
 * is. Enabling and disabling attach and detach it through PhysicsSystem. Changes of offset or
 * trigger state rebuild the fixtures, while friction and bounciness are written into the existing
 * ones. Position queries read the fixtures and, except for OverlapPoint, fall back to the local
 * shapes when there are none.
 */
#include "engine/physics/Collider2D.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace qe {

namespace {

bool Check(bool ok, const Collider2D* c, const char* what) {
  if (!ok) Log::Error(c->type()->name + " on " + c->name() + ": " + what + "; ignored");
  return ok;
}

// Box2D mixes friction and bounciness when a contact starts; touching contacts keep the old
// values unless told.
void ResetContacts(b2Fixture* f, bool friction) {
  // The list belongs to the body and also holds contacts of its other fixtures, so those that do
  // not involve f are skipped.
  for (b2ContactEdge* e = f->GetBody()->GetContactList(); e; e = e->next) {
    b2Contact* c = e->contact;
    if (c->GetFixtureA() != f && c->GetFixtureB() != f) continue;
    if (friction) c->ResetFriction();
    else c->ResetRestitution();
  }
}

}  // namespace

void Collider2D::OnEnable() {
  // Set even when there is no physics system, so the flag records that the collider is enabled,
  // not that fixtures exist.
  wantsFixtures_ = true;
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->AttachCollider(this);
}

void Collider2D::OnDisable() {
  wantsFixtures_ = false;
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->DetachCollider(this);
}

void Collider2D::ShapeChanged() {
  // While disabled there is nothing to rebuild; the new values are simply stored.
  if (!wantsFixtures_) return;
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->RebuildCollider(this);
}

void Collider2D::SetOffset(Vec2 offset) {
  if (!Check(IsFinite(offset) && std::fabs(offset.x) <= physics_limits::kMaxCoordinate &&
                 std::fabs(offset.y) <= physics_limits::kMaxCoordinate,
             this, "offset must be finite"))
    return;
  offset_ = offset;
  ShapeChanged();
}

void Collider2D::SetDensity(float density) {
  if (!Check(IsFinite(density) && density >= 0 && density <= 1e6f, this, "density must be finite, 0 to 1e6")) return;
  density_ = density;
  // Density only affects mass, so the fixtures stay and touches are not interrupted. A body the
  // collider owns itself has no Rigidbody2D behind it and is left alone.
  if (body_ && !ownsBody_) PhysicsSystem::ApplyMass(body_);
}

void Collider2D::SetFriction(float friction) {
  if (!Check(IsFinite(friction) && friction >= 0 && friction <= 1e3f, this, "friction must be finite, 0 to 1000")) return;
  friction_ = friction;
  // With no fixtures only the stored value changes.
  for (b2Fixture* f : fixtures_) {
    f->SetFriction(friction);
    ResetContacts(f, true);
  }
}

void Collider2D::SetBounciness(float bounciness) {
  if (!Check(IsFinite(bounciness) && bounciness >= 0 && bounciness <= 1, this, "bounciness must be 0 to 1")) return;
  bounciness_ = bounciness;
  for (b2Fixture* f : fixtures_) {
    f->SetRestitution(bounciness);
    ResetContacts(f, false);
  }
}

void Collider2D::SetTrigger(bool trigger) {
  // Setting the same value again must not rebuild, as that would end and restart touches.
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();  // a new fixture: its touches end and start again as the other kind
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (!body_ || ownsBody_) return nullptr;
  return dynamic_cast<Rigidbody2D*>(detail::ResolveComponent(body_->component));
}

bool Collider2D::OverlapPoint(Vec2 p) const {
  if (!IsFinite(p)) return false;
  for (b2Fixture* f : fixtures_)
    if (f->TestPoint({p.x, p.y})) return true;
  return false;
}

Rect Collider2D::bounds() const {
  bool any = false;
  // Box2D leaves a new b2AABB uninitialised, so the first box found is assigned and only later
  // ones are combined.
  b2AABB box;
  for (b2Fixture* f : fixtures_)
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
      b2AABB a;
      f->GetShape()->ComputeAABB(&a, f->GetBody()->GetTransform(), i);
      if (any) box.Combine(a);
      else box = a;
      any = true;
    }
  // Without fixtures the result is a rectangle of zero size at the centre.
  if (!any) {
    const Vec2 c = worldCenter();
    return {c.x, c.y, 0, 0};
  }
  return {box.lowerBound.x, box.lowerBound.y, box.upperBound.x - box.lowerBound.x, box.upperBound.y - box.lowerBound.y};
}

Vec2 Collider2D::worldCenter() const {
  if (!fixtures_.empty()) {
    // An edge chain: the middle of its middle segment; a shape: its centroid.
    b2Fixture* f = fixtures_[fixtures_.size() / 2];
    const b2Shape* s = f->GetShape();
    b2Vec2 local(0, 0);
    switch (s->GetType()) {
      case b2Shape::e_circle: local = static_cast<const b2CircleShape*>(s)->m_p; break;
      case b2Shape::e_polygon: local = static_cast<const b2PolygonShape*>(s)->m_centroid; break;
      case b2Shape::e_edge: {
        const auto* e = static_cast<const b2EdgeShape*>(s);
        local = 0.5f * (e->m_vertex1 + e->m_vertex2);
        break;
      }
      default: break;
    }
    const b2Vec2 w = f->GetBody()->GetWorldPoint(local);
    return {w.x, w.y};
  }
  std::vector<ShapeSpec> shapes;
  LocalShapes(shapes);
  // Without fixtures, averages circle centres and polygon points. A 2 by 2 box at offset (1, 0)
  // sums to (4, 0) over 4 points, giving (1, 0).
  Vec2 sum;
  int n = 0;
  for (const ShapeSpec& s : shapes) {
    if (s.kind == ShapeSpec::Circle) {
      sum += s.center;
      ++n;
    } else {
      for (Vec2 p : s.points) sum += p;
      n += int(s.points.size());
    }
  }
  // No points at all gives the offset, which also avoids dividing by zero.
  const Vec2 local = n ? sum / float(n) : offset_;
  GameObject* go = gameObject();
  return go ? go->transform.TransformPoint(local) : local;
}

void Collider2D::Describe(Reflect<Collider2D> r) {
  r.Field("offset", &Collider2D::offset_);
  r.Field("density", &Collider2D::density_).Range(0, 1e6);
  r.Field("friction", &Collider2D::friction_).Range(0, 1e3);
  r.Field("bounciness", &Collider2D::bounciness_).Range(0, 1);
  r.Field("isTrigger", &Collider2D::isTrigger_);
}

}  // namespace qe
