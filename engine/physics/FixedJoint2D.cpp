/*
 * Makes a weld at the anchor, rigid or springy by frequency_.
 */
#include "engine/physics/FixedJoint2D.h"

#include <box2d/box2d.h>

namespace qe {

b2Joint* FixedJoint2D::Make(b2World& world, b2Body* self, b2Body* other, Vec2 wa, Vec2 /*wc*/) {
  b2WeldJointDef d;
  d.Initialize(other, self, {wa.x, wa.y});  // the weld keeps today's relative pose
  d.collideConnected = enableCollision();
  // Needs the bodies Initialize has just set, since the stiffness depends on their inertia. At
  // frequency 0 stiffness stays 0, which Box2D solves as rigid.
  if (frequency_ > 0) b2AngularStiffness(d.stiffness, d.damping, frequency_, dampingRatio_, d.bodyA, d.bodyB);
  return world.CreateJoint(&d);
}

void FixedJoint2D::Describe(Reflect<FixedJoint2D> r) {
  r.Field("frequency", &FixedJoint2D::frequency_).Range(0, 1000);
  r.Field("dampingRatio", &FixedJoint2D::dampingRatio_).Range(0, 100);
}

}  // namespace qe
