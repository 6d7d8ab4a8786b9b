#pragma once
// The base of the 2D colliders. A collider belongs to the nearest Rigidbody2D on its object
// or above it; without one it is a static collider of its own. Triggers (isTrigger) report
// overlaps instead of colliding and carry no mass.
//
// Events: solid colliders of one body count as one side, a trigger counts on its own; so a
// body with two solid colliders hitting the ground gets one OnCollisionEnter2D, and a coin's
// trigger gets one OnTriggerEnter2D from an animal's body plus one from its own trigger.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/ShapeData.h"

class b2Fixture;

namespace qe {

namespace physics {
struct BodyRec;
// What a Box2D fixture's user data points at: the collider's id and event side.
struct FixtureTag {
  uint64_t collider = 0;  // creation id of the collider
  uint64_t endpoint = 0;  // the event side: its body's key for solid colliders, its own for triggers
  bool sensor = false;
  Handle component;
};
}  // namespace physics
class PhysicsSystem;
class Rigidbody2D;

class Collider2D : public Component {
 public:
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 offset);
  // Mass per square unit (0 to 1e6). Changing it changes the body's mass at once.
  float density() const { return density_; }
  void SetDensity(float density);
  float friction() const { return friction_; }
  void SetFriction(float friction);
  float bounciness() const { return bounciness_; }  // 0..1
  void SetBounciness(float bounciness);
  // A trigger (Box2D sensor): overlaps are reported, nothing collides, no mass.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);

  // The body it belongs to; null for a collider on its own (static) or not simulated.
  Rigidbody2D* attachedRigidbody() const;
  // In the world now (enabled, active, valid geometry, physics installed).
  bool isSimulated() const { return !fixtures_.empty(); }
  bool OverlapPoint(Vec2 worldPoint) const;
  // World bounding box of its shapes; zero size when not simulated.
  Rect bounds() const;
  // The centre of its geometry in world units (inside it for boxes, circles and polygons).
  Vec2 worldCenter() const;
  // Creation id, given when it is first simulated; contact events are ordered by it.
  uint64_t colliderId() const { return tag_.collider; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Reflect<Collider2D> r);

  // Its geometry in its object's local space (before that object's scale), offset applied.
  virtual void LocalShapes(std::vector<ShapeSpec>& out) const = 0;

 protected:
  // Subclasses call this after changing their geometry: the fixtures are rebuilt.
  void ShapeChanged();

 private:
  friend class PhysicsSystem;
  Vec2 offset_;
  float density_ = 1;
  float friction_ = 0.4f;
  float bounciness_ = 0;
  bool isTrigger_ = false;

  // ---- Simulation state, kept by the physics system ----
  physics::BodyRec* body_ = nullptr;  // the body its fixtures are on (its own when ownsBody_)
  bool ownsBody_ = false;
  bool wantsFixtures_ = false;        // between OnEnable and OnDisable
  bool onChild_ = false;              // its object is below the body's object
  uint64_t relativeVersion_ = 0;      // transform versions from its object up to the body's
  uint64_t refusedVersion_ = 0;       // its transform chain when its geometry was last refused
  std::vector<b2Fixture*> fixtures_;  // several for an edge chain (one per segment)
  physics::FixtureTag tag_;
};

}  // namespace qe
