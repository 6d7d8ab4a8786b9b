#pragma once
// A 2D rigid body. Its object's transform follows the body after every physics step; moving
// the object by hand (any transform set) moves the body at the next step. Colliders on the
// object and its children (down to the next Rigidbody2D) belong to it.
//
// Units: metres, seconds, kilograms; angles in degrees, angular velocity in degrees per
// second (like the transform), torque in newton-metres (positive turns counter-clockwise).
//
// Every setter checks its numbers: NaN, infinity or an out-of-range value is logged and
// ignored, so bad data never reaches Box2D.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

namespace physics {
struct BodyRec;
}
class PhysicsSystem;
class Collider2D;

enum class RigidbodyType2D : int { Dynamic = 0, Kinematic = 1, Static = 2 };
// Force: added to the next physics step only (Box2D clears forces after each step).
// Impulse: changes the velocity at once (Δv = impulse / mass).
enum class ForceMode2D : int { Force = 0, Impulse = 1 };

class Rigidbody2D : public Component {
 public:
  // ---- Body kind and mass ----
  RigidbodyType2D bodyType() const { return bodyType_; }
  // Switchable at any time (a hanging kinematic owl becomes dynamic and falls). The mass is
  // recomputed (or the authored mass re-applied) and the body is woken.
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }
  // True: mass from the colliders' densities (triggers weigh nothing). False: `mass` as
  // authored, spread like the densities say.
  bool useAutoMass() const { return useAutoMass_; }
  void SetUseAutoMass(bool autoMass);
  // The body's mass as a dynamic body would have it (also while kinematic or static).
  float mass() const;
  // Sets the authored mass and turns automatic mass off. Must be > 0.
  void SetMass(float mass);
  // Rotational inertia about the centre of mass (0 while rotation is frozen).
  float inertia() const;
  Vec2 worldCenterOfMass() const;
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  float linearDrag() const { return linearDrag_; }
  void SetLinearDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool freeze);

  // ---- Motion ----
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degPerSecond);
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
  // Moves the body to `position` during the next step. A kinematic body sweeps there with
  // the implied velocity (it pushes what is in the way), then keeps its own velocity; other
  // bodies are placed there at the start of the step.
  void MovePosition(Vec2 position);
  void MoveRotation(float degrees);
  // The body's pose (the transform's when it is not simulated). Setting teleports body and
  // transform at once.
  Vec2 position() const;
  float rotation() const;
  void SetPosition(Vec2 position);
  void SetRotation(float degrees);
  bool IsAwake() const;
  void WakeUp();
  void Sleep();
  // Has a body in a physics world (its object is active, it is enabled, physics is installed).
  bool isSimulated() const { return rec_ != nullptr; }
  // Colliders attached to this body, in the order they were attached.
  std::vector<Collider2D*> attachedColliders() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Describe(Reflect<Rigidbody2D> r);

 private:
  friend class PhysicsSystem;
  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  bool useAutoMass_ = true;
  float mass_ = 1;
  float gravityScale_ = 1;
  float linearDrag_ = 0;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;
  // Authored start velocities; while not simulated they hold the last known velocity.
  Vec2 velocity_;
  float angularVelocity_ = 0;

  uint64_t bodyId_ = 0;               // creation id, given at the first body
  physics::BodyRec* rec_ = nullptr;  // owned by the physics system; null while not simulated
  bool hasMove_ = false, hasMoveRotation_ = false;
  Vec2 movePosition_;
  float moveRotation_ = 0;
};

}  // namespace qe
