/*
 * Builds a rigid b2DistanceJoint from the rod or rope settings. The setters store a value and
 * adjust a live joint in place, while Make reads the same fields whenever the physics system makes
 * or remakes the joint.
 */
#include "engine/physics/DistanceJoint2D.h"

#include <box2d/box2d.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/ShapeData.h"

namespace qe {

void DistanceJoint2D::SetDistance(float distance) {
  if (!IsFinite(distance) || distance < 0.005f || distance > physics_limits::kMaxCoordinate) {
    Log::Error("DistanceJoint2D on " + name() + ": distance must be 0.005 to 1e5; ignored");
    return;
  }
  distance_ = distance;
  // Otherwise Make would replace this value with a measured one the next time the settings change.
  autoConfigureDistance_ = false;
  if (auto* j = static_cast<b2DistanceJoint*>(joint())) {
    j->SetLength(distance_);
    j->SetMinLength(maxDistanceOnly_ ? 0.0f : distance_);
    j->SetMaxLength(distance_);
  }
}

void DistanceJoint2D::SetMaxDistanceOnly(bool rope) {
  maxDistanceOnly_ = rope;
  if (auto* j = static_cast<b2DistanceJoint*>(joint())) j->SetMinLength(maxDistanceOnly_ ? 0.0f : distance_);
}

b2Joint* DistanceJoint2D::Make(b2World& world, b2Body* self, b2Body* other, Vec2 wa, Vec2 wc) {
  // After a body rebuild configuring() is false, so the length measured first stays. Anchors at
  // the same spot measure 0, raised here to 0.005, the least SetDistance accepts.
  if (autoConfigureDistance_ && configuring()) {
    const float d = (wa - wc).Length();
    distance_ = d < 0.005f ? 0.005f : d;
  }
  b2DistanceJointDef d;
  d.bodyA = self;
  d.bodyB = other;
  d.localAnchorA = self->GetLocalPoint({wa.x, wa.y});
  d.localAnchorB = other->GetLocalPoint({wc.x, wc.y});
  d.collideConnected = enableCollision();
  d.length = distance_;
  d.minLength = maxDistanceOnly_ ? 0.0f : distance_;
  d.maxLength = distance_;
  d.stiffness = 0;  // rigid
  d.damping = 0;
  return world.CreateJoint(&d);
}

void DistanceJoint2D::Describe(Reflect<DistanceJoint2D> r) {
  r.Field("distance", &DistanceJoint2D::distance_).Range(0.005, physics_limits::kMaxCoordinate);
  r.Field("autoConfigureDistance", &DistanceJoint2D::autoConfigureDistance_);
  r.Field("maxDistanceOnly", &DistanceJoint2D::maxDistanceOnly_);
}

}  // namespace qe
