#pragma once
// What a receiver of OnCollisionEnter2D / OnCollisionExit2D learns about a touch. Filled
// from the moment Box2D first saw the touch (velocities before the contact was solved), and
// handed out after the step. Pointers are valid for the call only.
#include "engine/core/Math.h"

namespace qe {

class Collider2D;
class Rigidbody2D;
class GameObject;

struct ContactPoint2D {
  Vec2 point;   // world
  Vec2 normal;  // unit, out of the other collider towards this one
};

struct Collision2D {
  Collider2D* collider = nullptr;     // the other side's collider
  Collider2D* ownCollider = nullptr;  // the receiving side's collider
  Rigidbody2D* rigidbody = nullptr;   // the other side's body (null: a collider without one)
  GameObject* gameObject = nullptr;   // the other side's body object (its collider's object
                                      // when it has no Rigidbody2D)
  // Just before the contact was solved (enter) or at the moment of parting (exit).
  Vec2 velocity;          // the receiving body's linear velocity
  Vec2 otherVelocity;     // the other body's linear velocity
  Vec2 relativeVelocity;  // velocity - otherVelocity: how fast this side came in
  int contactCount = 0;   // 0 for exits
  ContactPoint2D contacts[2];
};

}  // namespace qe
