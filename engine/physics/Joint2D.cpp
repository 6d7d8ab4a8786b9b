/*
 * Keeps a joint's settings and passes its wishes on to the physics system, which does the making
 * and dropping of the Box2D joint. wantsJoint_ follows OnEnable and OnDisable, and configured_
 * says whether the auto values still fit the settings; with no system installed just these fields
 * change.
 */
#include "engine/physics/Joint2D.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/ShapeData.h"

namespace qe {

void Joint2D::OnEnable() {
  wantsJoint_ = true;
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->RequestJoint(this);
}

void Joint2D::OnDisable() {
  wantsJoint_ = false;
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->DropJoint(this);
}

void Joint2D::Remake() {
  // Cleared even while disabled, so a change made then still gets its auto values measured at the
  // next enable.
  configured_ = false;
  if (!wantsJoint_) return;
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->RemakeJoint(this);
}

void Joint2D::SetConnectedBody(Rigidbody2D* body) {
  connectedBody_ = body;
  Remake();
}

void Joint2D::SetAnchors(Vec2 anchor, Vec2 connectedAnchor, bool autoConfigureConnectedAnchor) {
  if (!IsFinite(anchor) || !IsFinite(connectedAnchor)) {
    Log::Error(type()->name + " on " + name() + ": anchors must be finite; ignored");
    return;
  }
  anchor_ = anchor;
  connectedAnchor_ = connectedAnchor;
  autoConfigureConnectedAnchor_ = autoConfigureConnectedAnchor;
  Remake();
}

void Joint2D::Describe(Reflect<Joint2D> r) {
  r.Field("connectedBody", &Joint2D::connectedBody_);
  r.Field("anchor", &Joint2D::anchor_);
  r.Field("connectedAnchor", &Joint2D::connectedAnchor_);
  r.Field("autoConfigureConnectedAnchor", &Joint2D::autoConfigureConnectedAnchor_);
  r.Field("enableCollision", &Joint2D::enableCollision_);
}

}  // namespace qe
