#pragma once
// 2D physics: bodies, colliders, joints, contact and trigger events, taps on colliders.
//
//   Rigidbody2D        dynamic / kinematic / static, mass, forces, torques, velocities
//   BoxCollider2D, CircleCollider2D, PolygonCollider2D, EdgeCollider2D
//                      offset, density, friction, bounciness, isTrigger
//   HingeJoint2D, DistanceJoint2D, FixedJoint2D
//   Collision2D        what OnCollisionEnter2D / OnCollisionExit2D receive
//   Physics2D          gravity and point queries
//
// A component hears of contacts by overriding OnCollisionEnter2D / OnCollisionExit2D /
// OnTriggerEnter2D / OnTriggerExit2D (Component.h); the events come after the physics step,
// on both objects. See PhysicsSystem.h for the order of one step and README.md for the rules.
#include <vector>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/DistanceJoint2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/FixedJoint2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace qe {

class Engine;

// Adds the physics system to the engine (once; later calls do nothing).
void InstallPhysics(Engine& engine);

namespace Physics2D {
Vec2 gravity();
void SetGravity(Vec2 gravity);  // every world; (0, -9.81) by default
// Colliders of a scene containing a world point (triggers included), by creation id.
// sceneId 0: the active scene.
std::vector<Collider2D*> OverlapPointAll(Vec2 worldPoint, uint32_t sceneId = 0);
Collider2D* OverlapPoint(Vec2 worldPoint, uint32_t sceneId = 0);
// Physics steps taken since the engine started.
int64_t stepCount();
}  // namespace Physics2D

}  // namespace qe
