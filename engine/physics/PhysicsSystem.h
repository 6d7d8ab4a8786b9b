#pragma once
// The physics system: one Box2D world per scene that has bodies, stepped in the engine's
// fixed step. Components (Rigidbody2D, colliders, joints) are thin clients; everything that
// touches Box2D's world structure goes through here, never inside a Box2D callback.
//
// One step, per world in creation order:
//   1. bodies whose object was moved by hand (transform version changed) are placed there;
//      kinematic MovePosition targets become velocities; pending joints are made;
//   2. Box2D steps (8 velocity, 3 position iterations); the contact listener only counts
//      touches per pair of event sides, keyed by creation ids;
//   3. transforms follow their bodies (the version written is remembered);
//   4. exits, then enters, are delivered in order of the sides' creation ids, to both sides.
// Turning off or destroying a collider or body takes it out at once and delivers its pending
// exits right there (outside any step) to the receivers that are still active.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

class b2Body;
class b2World;

namespace qe {

class Collider2D;
class Joint2D;
class Rigidbody2D;

namespace physics {
struct World;
class Listener;

// A Box2D body and what the system remembers about it. Owned by its World; the owning
// component holds a pointer that the system clears before the record goes.
struct BodyRec {
  b2Body* body = nullptr;
  World* world = nullptr;
  Handle component;              // the Rigidbody2D, or the Collider2D that owns its own static body
  Handle object;                 // the object whose transform follows the body
  bool ownedByCollider = false;  // a collider without a Rigidbody2D: a static body of its own
  uint64_t key = 0;              // event side of its solid colliders (creation id based)
  uint64_t chainVersion = 0;     // transform versions of the object and its ancestors, last seen
  Vec2 scale{1, 1};              // lossy scale the fixtures were built with
  Vec2 lastPos;                  // pose last written to or read from the transform
  float lastAngle = 0;           // degrees
  bool nested = false;           // an ancestor object has a body too (written back twice)
  bool childColliders = false;   // some collider sits on a child object (its pose is watched)
  bool moving = false;           // a kinematic MovePosition is in this step
  Vec2 keptVelocity;             // the velocity to restore after that move
  float keptAngular = 0;         // radians per second
  std::vector<Handle> colliders;  // attached Collider2D, in attach order
};
}  // namespace physics

class PhysicsSystem : public System {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;
  // The physics system of the current engine, or null when none is installed.
  static PhysicsSystem* Get();

  void OnFixedStep(int64_t stepNanos) override;
  void OnSceneUnloading(uint32_t sceneId) override;
  void OnShutdown() override;

  Vec2 gravity() const { return gravity_; }
  void SetGravity(Vec2 g);
  // True while Box2D is stepping (nothing may change the world then; such calls are deferred).
  bool inStep() const { return stepping_; }
  int64_t stepCount() const { return steps_; }
  static constexpr int kVelocityIterations = 8;
  static constexpr int kPositionIterations = 3;

  // ---- Queries ----
  bool SceneHasColliders(uint32_t sceneId) const;
  // Scenes that have a world, in the order their worlds were made.
  std::vector<uint32_t> SceneIds() const;
  // Colliders containing the point (triggers included), by collider creation id.
  std::vector<Collider2D*> CollidersAt(uint32_t sceneId, Vec2 worldPoint) const;
  size_t BodyCount(uint32_t sceneId) const;
  // Box2D's world of a scene (benchmarks and tests look inside), null if none.
  b2World* RawWorld(uint32_t sceneId) const;

  // ---- Plumbing for the physics components ----
  void CreateBody(Rigidbody2D* rb);
  void DestroyBody(Rigidbody2D* rb);
  void ReleaseColliders(Rigidbody2D* rb);  // the body component is gone: its colliders re-attach
  void AttachCollider(Collider2D* c);
  void DetachCollider(Collider2D* c);
  void RebuildCollider(Collider2D* c);
  void RequestJoint(Joint2D* j);
  void DropJoint(Joint2D* j);
  void RemakeJoint(Joint2D* j);
  // Pushes the mass, centre and inertia the components say onto the body (Box2D's own mass
  // computation is never used: fixtures carry density 0 in Box2D).
  static void ApplyMass(physics::BodyRec* rec);
  struct MassInfo {
    float mass = 0;
    Vec2 localCenter;
    float inertia = 0;  // about the centre of mass
  };
  static MassInfo ComputeMass(const physics::BodyRec* rec, const Rigidbody2D* rb);
  // Runs `fn` now, or after the current Box2D step when called during one.
  void RunOutsideStep(std::function<void()> fn);

 private:
  friend struct physics::World;
  friend class physics::Listener;
  physics::World* FindWorld(uint32_t sceneId) const;
  physics::World* WorldFor(uint32_t sceneId);
  uint64_t NextId() { return nextId_++; }
  void DestroyRec(physics::World& w, physics::BodyRec* rec);
  bool BuildFixtures(Collider2D* c, physics::BodyRec* rec);
  void DestroyFixtures(Collider2D* c);
  void CreateOwnBody(Collider2D* c);
  Rigidbody2D* FindAttachedRigidbody(const Collider2D* c) const;
  bool TryJoint(Joint2D* j);
  void TryPendingJoints();
  void RetryRefused();
  void SyncBeforeStep(physics::World& w, float dt);
  void WriteBack(physics::World& w);
  void Migrate(Handle component);
  void RunDeferred();
  void JointGone(physics::World& w, Handle joint);
  b2Body* Ground(physics::World& w);

  Engine& engine_;
  Vec2 gravity_{0, -9.81f};
  std::vector<std::unique_ptr<physics::World>> worlds_;  // creation order
  std::vector<Handle> pendingJoints_;
  std::vector<Handle> refused_;  // colliders whose geometry was bad; retried when their transform changes
  std::vector<std::function<void()>> deferred_;
  uint64_t nextId_ = 1;
  int64_t steps_ = 0;
  bool stepping_ = false;
  bool removing_ = false;  // fixtures or bodies are being taken out: their touches end for good
};

}  // namespace qe
