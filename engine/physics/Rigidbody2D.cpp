/*
 * Drives a Box2D body from component calls. OnEnable asks the physics system for a body and
 * OnDisable gives it up; rec_ links to it in between. With a null rec_, getters answer from stored
 * fields, the transform or an empty default, and forces are dropped. Changes of body type,
 * rotation lock and pose go through RunOutsideStep, because Box2D refuses a new type or transform
 * during a step; those callbacks hold a Ref and look up the component and rec_ again, since either
 * may be gone by then. Angles are degrees here and radians in Box2D.
 */
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"

namespace qe {

namespace {

bool Check(bool ok, const Rigidbody2D* rb, const char* what) {
  if (!ok) Log::Error("Rigidbody2D on " + rb->name() + ": " + what + "; ignored");
  return ok;
}

b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }

}  // namespace

// ---- Lifecycle --------------------------------------------------------------------------------

void Rigidbody2D::OnEnable() {
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->CreateBody(this);
}

void Rigidbody2D::OnDisable() {
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->DestroyBody(this);
}

void Rigidbody2D::OnDestroy() {
  if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->ReleaseColliders(this);
}

// ---- Kind and mass ------------------------------------------------------------------------------

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  // An enum class over int can hold a value outside its three names, such as one cast from 3, so
  // the value itself is tested.
  if (!Check(type == RigidbodyType2D::Dynamic || type == RigidbodyType2D::Kinematic || type == RigidbodyType2D::Static,
             this, "unknown body type"))
    return;
  // Stored before the callback is handed over, because the callback reads bodyType_ and not the
  // argument. If Kinematic and then Static are set while callbacks are held back, the first one
  // already applies Static and the second finds nothing to change.
  bodyType_ = type;
  if (!rec_) return;
  Ref<Rigidbody2D> self(this);
  PhysicsSystem::Get()->RunOutsideStep([self] {
    Rigidbody2D* rb = self.get();
    if (!rb || !rb->rec_) return;
    b2Body* b = rb->rec_->body;
    const b2BodyType t = rb->bodyType_ == RigidbodyType2D::Dynamic     ? b2_dynamicBody
                         : rb->bodyType_ == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                                       : b2_staticBody;
    if (b->GetType() == t) return;
    b->SetType(t);  // recomputes mass from (zero) densities: put ours back
    PhysicsSystem::ApplyMass(rb->rec_);
    b->SetAwake(true);
    // SetType dropped the body's contacts; find them again now, so a touch that goes on is
    // touching again at the next step instead of ending there and starting a step later.
    const_cast<b2ContactManager&>(b->GetWorld()->GetContactManager()).FindNewContacts();
  });
}

void Rigidbody2D::SetUseAutoMass(bool autoMass) {
  useAutoMass_ = autoMass;
  PhysicsSystem::ApplyMass(rec_);
}

// Box2D reports zero mass for kinematic and static bodies, so the figure comes from ComputeMass
// and not from the body. Without a body, automatic mass has no attached colliders to add up and
// reads 0.
float Rigidbody2D::mass() const {
  if (!rec_) return useAutoMass_ ? 0 : mass_;
  return PhysicsSystem::ComputeMass(rec_, this).mass;
}

void Rigidbody2D::SetMass(float m) {
  if (!Check(IsFinite(m) && m > 0 && m <= 1e9f, this, "mass must be finite and above 0")) return;
  mass_ = m;
  useAutoMass_ = false;
  PhysicsSystem::ApplyMass(rec_);
}

float Rigidbody2D::inertia() const {
  if (!rec_ || freezeRotation_) return 0;
  return PhysicsSystem::ComputeMass(rec_, this).inertia;
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
  if (!rec_) return transform().position();
  const b2Vec2 c = rec_->body->GetWorldPoint(B2(PhysicsSystem::ComputeMass(rec_, this).localCenter));
  return {c.x, c.y};
}

void Rigidbody2D::SetGravityScale(float s) {
  if (!Check(IsFinite(s) && std::fabs(s) <= 1e4f, this, "gravity scale must be finite")) return;
  gravityScale_ = s;
  if (rec_) {
    rec_->body->SetGravityScale(s);
    // The solver skips a sleeping body, so it would hang still under the new gravity until
    // something else woke it.
    rec_->body->SetAwake(true);
  }
}

void Rigidbody2D::SetLinearDrag(float d) {
  if (!Check(IsFinite(d) && d >= 0 && d <= 1e6f, this, "drag must be finite and not negative")) return;
  linearDrag_ = d;
  if (rec_) rec_->body->SetLinearDamping(d);
}

void Rigidbody2D::SetAngularDrag(float d) {
  if (!Check(IsFinite(d) && d >= 0 && d <= 1e6f, this, "drag must be finite and not negative")) return;
  angularDrag_ = d;
  if (rec_) rec_->body->SetAngularDamping(d);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  if (!rec_) return;
  Ref<Rigidbody2D> self(this);
  PhysicsSystem::Get()->RunOutsideStep([self] {
    Rigidbody2D* rb = self.get();
    if (!rb || !rb->rec_) return;
    rb->rec_->body->SetFixedRotation(rb->freezeRotation_);  // resets Box2D's mass: put ours back
    PhysicsSystem::ApplyMass(rb->rec_);
  });
}

// ---- Motion ---------------------------------------------------------------------------------------

Vec2 Rigidbody2D::velocity() const {
  if (!rec_) return velocity_;
  // During a move the body carries the velocity of the sweep, so callers get the body's own
  // velocity from the kept copy.
  if (rec_->moving) return rec_->keptVelocity;
  const b2Vec2 v = rec_->body->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  if (!Check(IsFinite(v), this, "velocity must be finite")) return;
  if (!rec_) {
    velocity_ = v;
    return;
  }
  rec_->body->SetLinearVelocity(B2(v));
  // velocity() answers from the kept copy during a move, so it has to change along with the body.
  if (rec_->moving) rec_->keptVelocity = v;
}

float Rigidbody2D::angularVelocity() const {
  if (!rec_) return angularVelocity_;
  return (rec_->moving ? rec_->keptAngular : rec_->body->GetAngularVelocity()) * Mathf::Rad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float w) {
  if (!Check(IsFinite(w), this, "angular velocity must be finite")) return;
  if (!rec_) {
    angularVelocity_ = w;
    return;
  }
  // Box2D and keptAngular both use radians: 90 degrees per second is passed on as about 1.571.
  rec_->body->SetAngularVelocity(w * Mathf::Deg2Rad);
  if (rec_->moving) rec_->keptAngular = w * Mathf::Deg2Rad;
}

void Rigidbody2D::AddForce(Vec2 f, ForceMode2D mode) {
  // The check comes first, so a bad force is logged even without a body. A good one is then
  // dropped, not saved for later. Box2D applies forces to dynamic bodies only.
  if (!Check(IsFinite(f), this, "force must be finite") || !rec_) return;
  if (mode == ForceMode2D::Impulse) rec_->body->ApplyLinearImpulseToCenter(B2(f), true);
  else rec_->body->ApplyForceToCenter(B2(f), true);
}

void Rigidbody2D::AddForceAtPosition(Vec2 f, Vec2 p, ForceMode2D mode) {
  if (!Check(IsFinite(f) && IsFinite(p), this, "force and point must be finite") || !rec_) return;
  // A push off the centre of mass also turns the body: an impulse of (0, 10) applied 2 m to the
  // right of it adds an angular impulse of 20, counter-clockwise.
  if (mode == ForceMode2D::Impulse) rec_->body->ApplyLinearImpulse(B2(f), B2(p), true);
  else rec_->body->ApplyForce(B2(f), B2(p), true);
}

void Rigidbody2D::AddTorque(float t, ForceMode2D mode) {
  if (!Check(IsFinite(t), this, "torque must be finite") || !rec_) return;
  if (mode == ForceMode2D::Impulse) rec_->body->ApplyAngularImpulse(t, true);
  else rec_->body->ApplyTorque(t, true);
}

void Rigidbody2D::MovePosition(Vec2 p) {
  if (!Check(IsFinite(p) && std::fabs(p.x) <= 1e6f && std::fabs(p.y) <= 1e6f, this, "position must be finite")) return;
  // Only a request is recorded; the body is not touched here. A second call before the request is
  // used replaces the first. The flag is needed because (0, 0) is a valid target.
  movePosition_ = p;
  hasMove_ = true;
}

void Rigidbody2D::MoveRotation(float deg) {
  if (!Check(IsFinite(deg), this, "rotation must be finite")) return;
  moveRotation_ = deg;
  hasMoveRotation_ = true;
}

Vec2 Rigidbody2D::position() const {
  if (!rec_) return transform().position();
  const b2Vec2 p = rec_->body->GetPosition();
  return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
  if (!rec_) return transform().rotation();
  return rec_->body->GetAngle() * Mathf::Rad2Deg;
}

void Rigidbody2D::SetPosition(Vec2 p) {
  if (!Check(IsFinite(p) && std::fabs(p.x) <= 1e6f && std::fabs(p.y) <= 1e6f, this, "position must be finite")) return;
  transform().SetPosition(p);  // the next step moves the body there
  if (!rec_) return;
  Ref<Rigidbody2D> self(this);
  PhysicsSystem::Get()->RunOutsideStep([self, p] {
    Rigidbody2D* rb = self.get();
    if (!rb || !rb->rec_) return;
    b2Body* b = rb->rec_->body;
    // Keeps the body's current angle, so a SetRotation callback that ran earlier is not undone.
    b->SetTransform(B2(p), b->GetAngle());
    b->SetAwake(true);
    // Read back from the transform, not copied from p, so lastPos equals what the transform itself
    // reports, rounding included.
    rb->rec_->lastPos = rb->transform().position();
  });
}

void Rigidbody2D::SetRotation(float deg) {
  if (!Check(IsFinite(deg), this, "rotation must be finite")) return;
  transform().SetRotation(deg);
  if (!rec_) return;
  Ref<Rigidbody2D> self(this);
  PhysicsSystem::Get()->RunOutsideStep([self, deg] {
    Rigidbody2D* rb = self.get();
    if (!rb || !rb->rec_) return;
    b2Body* b = rb->rec_->body;
    b->SetTransform(b->GetPosition(), deg * Mathf::Deg2Rad);
    b->SetAwake(true);
    rb->rec_->lastAngle = rb->transform().rotation();
  });
}

bool Rigidbody2D::IsAwake() const { return rec_ && rec_->body->IsAwake(); }
void Rigidbody2D::WakeUp() {
  if (rec_) rec_->body->SetAwake(true);
}
void Rigidbody2D::Sleep() {
  // Box2D zeroes the velocity and pending forces of a body put to sleep, so a later WakeUp starts
  // from rest.
  if (rec_) rec_->body->SetAwake(false);
}

std::vector<Collider2D*> Rigidbody2D::attachedColliders() const {
  std::vector<Collider2D*> out;
  if (!rec_) return out;
  // Colliders are held by handle; one that no longer resolves to a Collider2D is left out, so the
  // result can be shorter than the list.
  for (Handle h : rec_->colliders)
    if (auto* c = dynamic_cast<Collider2D*>(detail::ResolveComponent(h))) out.push_back(c);
  return out;
}

// The gravity and drag ranges repeat the limits in their setters, so change both together. Pending
// moves and rec_ are run-time state and are not described.
void Rigidbody2D::Describe(Reflect<Rigidbody2D> r) {
  r.Field("bodyType", &Rigidbody2D::bodyType_).Range(0, 2);
  r.Field("useAutoMass", &Rigidbody2D::useAutoMass_);
  r.Field("mass", &Rigidbody2D::mass_).Range(1e-4, 1e9);
  r.Field("gravityScale", &Rigidbody2D::gravityScale_).Range(-1e4, 1e4);
  r.Field("linearDrag", &Rigidbody2D::linearDrag_).Range(0, 1e6);
  r.Field("angularDrag", &Rigidbody2D::angularDrag_).Range(0, 1e6);
  r.Field("freezeRotation", &Rigidbody2D::freezeRotation_);
  r.Field("velocity", &Rigidbody2D::velocity_);
  r.Field("angularVelocity", &Rigidbody2D::angularVelocity_).Range(-1e6, 1e6);
}

}  // namespace qe
