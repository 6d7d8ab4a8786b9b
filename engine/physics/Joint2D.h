#pragma once
// The base of the joints of authored props. A joint ties the Rigidbody2D on its own object to
// `connectedBody`, or to a fixed point of the world when that is null. The Box2D joint is
// made once both bodies are simulated (at the latest at the next physics step) and remade
// when either body is remade.
//
// `anchor` is in this object's local space; `connectedAnchor` in the connected body's object
// space (in world space without one). With autoConfigureConnectedAnchor (on by default, off
// for DistanceJoint2D) the connected anchor
// is taken from where `anchor` is when the joint is first made with its current settings; a
// joint remade because a body was rebuilt keeps it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Rigidbody2D.h"

class b2Body;
class b2Joint;
class b2World;

namespace qe {

class PhysicsSystem;

class Joint2D : public Component {
 public:
  Rigidbody2D* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody2D* body);
  Vec2 anchor() const { return anchor_; }
  Vec2 connectedAnchor() const { return connectedAnchor_; }
  void SetAnchors(Vec2 anchor, Vec2 connectedAnchor, bool autoConfigureConnectedAnchor);
  bool enableCollision() const { return enableCollision_; }
  // In the world now.
  bool isConnected() const { return joint_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Reflect<Joint2D> r);

 protected:
  // Hinges and welds take their connected anchor where the anchor is; a distance joint
  // (autoAnchor false) ties to the connected body's origin unless told otherwise.
  explicit Joint2D(bool autoAnchor = true) : autoConfigureConnectedAnchor_(autoAnchor) {}
  // Makes the Box2D joint between `self` and `other` (never the same body), anchors in world
  // units. Called by the physics system outside any step.
  virtual b2Joint* Make(b2World& world, b2Body* self, b2Body* other, Vec2 worldAnchor, Vec2 worldConnectedAnchor) = 0;
  // Settings changed: the joint is remade (or adjusted in place by the subclass).
  void Remake();
  b2Joint* joint() const { return joint_; }
  // True when the joint is being made after its settings changed (auto values are measured
  // again); false when it is remade because a body was rebuilt (they are kept).
  bool configuring() const { return !configured_; }

 private:
  friend class PhysicsSystem;
  Ref<Rigidbody2D> connectedBody_;
  Vec2 anchor_;
  Vec2 connectedAnchor_;
  bool autoConfigureConnectedAnchor_ = true;
  bool enableCollision_ = false;

  bool wantsJoint_ = false;  // between OnEnable and OnDisable
  bool configured_ = false;  // auto anchor and distance measured for the current settings
  b2Joint* joint_ = nullptr;
};

}  // namespace qe
