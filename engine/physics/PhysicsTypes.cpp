#include "engine/physics/Physics.h"

namespace qe {
// One line per physics component class (bases before the classes built on them).
void RegisterPhysicsTypes() {
  Register<Rigidbody2D>("Rigidbody2D");
  Register<Collider2D>("Collider2D");
  Register<BoxCollider2D, Collider2D>("BoxCollider2D");
  Register<CircleCollider2D, Collider2D>("CircleCollider2D");
  Register<PolygonCollider2D, Collider2D>("PolygonCollider2D");
  Register<EdgeCollider2D, Collider2D>("EdgeCollider2D");
  Register<Joint2D>("Joint2D");
  Register<HingeJoint2D, Joint2D>("HingeJoint2D");
  Register<DistanceJoint2D, Joint2D>("DistanceJoint2D");
  Register<FixedJoint2D, Joint2D>("FixedJoint2D");
}
}  // namespace qe
