#pragma once
// A pin: the bodies turn about the anchor. Optional motor (degrees per second, up to a
// torque) and optional limits on the joint angle (degrees; this body's rotation relative to
// the connected body since the joint was made).
#include "engine/physics/Joint2D.h"
#include "engine/core/Reflect.h"

namespace qe {

struct JointMotor2D {
  float motorSpeed = 0;         // degrees per second, positive counter-clockwise
  float maxMotorTorque = 1000;  // newton-metres
  static void Describe(StructReflect<JointMotor2D> r) {
    QE_FIELD(r, motorSpeed).Range(-1e6, 1e6);
    QE_FIELD(r, maxMotorTorque).Range(0, 1e9);
  }
};

// {"min": -30, "max": 30} in degrees; min <= max.
struct JointAngleLimits2D {
  float min = 0;
  float max = 0;
};

template <>
struct Codec<JointAngleLimits2D> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "angle limits {\"min\": deg, \"max\": deg}";
  static std::string Compile(nlohmann::json& v, const CompileContext&);
  static void Decode(const nlohmann::json& v, JointAngleLimits2D& out, const DecodeContext&);
  static void Remap(JointAngleLimits2D&, const HandleMap&) {}
};

class HingeJoint2D : public Joint2D {
 public:
  bool useMotor() const { return useMotor_; }
  JointMotor2D motor() const { return motor_; }
  void SetMotor(bool useMotor, JointMotor2D motor);
  bool useLimits() const { return useLimits_; }
  JointAngleLimits2D limits() const { return limits_; }
  void SetLimits(bool useLimits, JointAngleLimits2D limits);
  float jointAngle() const;  // degrees
  float jointSpeed() const;  // degrees per second

  static void Describe(Reflect<HingeJoint2D> r);

 protected:
  b2Joint* Make(b2World& world, b2Body* self, b2Body* other, Vec2 worldAnchor, Vec2 worldConnectedAnchor) override;

 private:
  bool useMotor_ = false;
  JointMotor2D motor_;
  bool useLimits_ = false;
  JointAngleLimits2D limits_;
};

}  // namespace qe
