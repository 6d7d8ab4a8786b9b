/*
 * Drives a b2RevoluteJoint from motor and limit settings, and reads and checks the JSON form of
 * the limits. The setters refuse unusable values, store good ones and adjust a live joint in
 * place; Make checks again and builds from the stored fields. Angles are in degrees here and
 * converted to radians wherever they reach Box2D.
 */
#include <nlohmann/json.hpp>

#include "engine/physics/HingeJoint2D.h"

#include <box2d/box2d.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/ShapeData.h"

namespace qe {

std::string Codec<JointAngleLimits2D>::Compile(nlohmann::json& v, const CompileContext&) {
  if (!v.is_object()) return codec::Expected("{\"min\": degrees, \"max\": degrees}", v);
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() != "min" && it.key() != "max") return it.key() + ": unknown field";
    if (std::string err = codec::CheckNumber(it.value(), -1e6, 1e6, false); !err.empty()) return it.key() + ": " + err;
  }
  // A missing end counts as 0, so {"min": -30} means -30 to 0, while {"min": 30} alone is refused
  // because 30 is above 0.
  const double lo = v.contains("min") ? v["min"].get<double>() : 0;
  const double hi = v.contains("max") ? v["max"].get<double>() : 0;
  if (lo > hi) return "min is above max";
  return "";
}

void Codec<JointAngleLimits2D>::Decode(const nlohmann::json& v, JointAngleLimits2D& out, const DecodeContext&) {
  // No checks here: v must already have the form Compile accepts. A missing end is 0 as it is
  // there.
  out.min = v.contains("min") ? float(v["min"].get<double>()) : 0;
  out.max = v.contains("max") ? float(v["max"].get<double>()) : 0;
}

namespace {
bool MotorOk(const JointMotor2D& m) {
  return IsFinite(m.motorSpeed) && IsFinite(m.maxMotorTorque) && m.maxMotorTorque >= 0;
}
// Equal ends pass and hold the hinge at one angle. b2RevoluteJoint asserts lower <= upper.
bool LimitsOk(const JointAngleLimits2D& l) { return IsFinite(l.min) && IsFinite(l.max) && l.min <= l.max; }
}  // namespace

void HingeJoint2D::SetMotor(bool useMotor, JointMotor2D motor) {
  if (!MotorOk(motor)) {
    Log::Error("HingeJoint2D on " + name() + ": motor speed and torque must be finite, torque not negative; ignored");
    return;
  }
  useMotor_ = useMotor;
  motor_ = motor;
  if (auto* j = static_cast<b2RevoluteJoint*>(joint())) {
    j->EnableMotor(useMotor_);
    j->SetMotorSpeed(motor_.motorSpeed * Mathf::Deg2Rad);
    j->SetMaxMotorTorque(motor_.maxMotorTorque);
    j->GetBodyB()->SetAwake(true);
  }
}

void HingeJoint2D::SetLimits(bool useLimits, JointAngleLimits2D limits) {
  if (!LimitsOk(limits)) {
    Log::Error("HingeJoint2D on " + name() + ": limits must be finite with min <= max; ignored");
    return;
  }
  useLimits_ = useLimits;
  limits_ = limits;
  if (auto* j = static_cast<b2RevoluteJoint*>(joint())) {
    j->EnableLimit(useLimits_);
    j->SetLimits(limits_.min * Mathf::Deg2Rad, limits_.max * Mathf::Deg2Rad);
  }
}

float HingeJoint2D::jointAngle() const {
  auto* j = static_cast<b2RevoluteJoint*>(joint());
  return j ? j->GetJointAngle() * Mathf::Rad2Deg : 0;
}

float HingeJoint2D::jointSpeed() const {
  auto* j = static_cast<b2RevoluteJoint*>(joint());
  return j ? j->GetJointSpeed() * Mathf::Rad2Deg : 0;
}

b2Joint* HingeJoint2D::Make(b2World& world, b2Body* self, b2Body* other, Vec2 wa, Vec2 wc) {
  // Fields filled through Describe have not been through the setters. Returning null settles the
  // request, so TryJoint is not run again until the joint is next requested.
  if (!MotorOk(motor_) || !LimitsOk(limits_)) {
    Log::Error("HingeJoint2D on " + name() + ": motor or limits are not usable numbers; no joint");
    return nullptr;
  }
  // Body A is the connected one, so the joint angle is this body's turn relative to it.
  b2RevoluteJointDef d;
  d.bodyA = other;
  d.bodyB = self;
  d.localAnchorA = other->GetLocalPoint({wc.x, wc.y});
  d.localAnchorB = self->GetLocalPoint({wa.x, wa.y});
  // Makes the joint angle 0 in the present pose. With this body at 30 degrees and the other at 10
  // the reference is 20, so limits of -30 to 30 allow a relative angle of -10 to 50.
  d.referenceAngle = self->GetAngle() - other->GetAngle();
  d.collideConnected = enableCollision();
  d.enableMotor = useMotor_;
  d.motorSpeed = motor_.motorSpeed * Mathf::Deg2Rad;
  d.maxMotorTorque = motor_.maxMotorTorque;
  d.enableLimit = useLimits_;
  d.lowerAngle = limits_.min * Mathf::Deg2Rad;
  d.upperAngle = limits_.max * Mathf::Deg2Rad;
  return world.CreateJoint(&d);
}

void HingeJoint2D::Describe(Reflect<HingeJoint2D> r) {
  r.Field("useMotor", &HingeJoint2D::useMotor_);
  r.Field("motor", &HingeJoint2D::motor_);
  r.Field("useLimits", &HingeJoint2D::useLimits_);
  r.Field("limits", &HingeJoint2D::limits_);
}

}  // namespace qe
