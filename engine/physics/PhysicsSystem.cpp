/*
 * Runs one Box2D world per scene and keeps it matched to the game objects. Each fixed step copies
 * outside changes into the bodies, steps, runs the calls put off meanwhile, writes poses back and
 * delivers events. Requests that change a world during a step go to deferred_, because Box2D must
 * not be changed then. The contact listener just counts touches per pair of sides; DeliverStep and
 * FlushRemovals turn the counts into enters and exits. Those callbacks run game code that may
 * destroy things, so components are kept as handles and resolved again after them.
 */
#include "engine/physics/PhysicsSystem.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace qe {

namespace physics {

// Two event sides, lower key first. Keys come from creation ids, so sorting them orders
// delivery the same way on every run, whatever the pointers are.
using PairKey = std::pair<uint64_t, uint64_t>;

// Index 0 of each array is the side with the lower key. count and delivered together say what is
// owed: a count above 0 without delivered owes an enter, count 0 with delivered owes an exit. A
// box on two segments of one edge chain has count 2 but gets one enter, and its exit when both
// contacts are gone.
struct PairRec {
  int count = 0;             // touching Box2D contacts between the two sides
  bool delivered = false;    // an enter went out and its exit has not
  bool endedInStep = false;  // count reached 0 during a step (a re-touch in the same step is a new touch)
  bool removed = false;      // count reached 0 because a side was taken out
  bool trigger = false;
  // Filled when a touch starts (count 0 -> 1): what the receivers will be told.
  Handle collider[2];
  Handle bodyObject[2];
  Handle rigidbody[2];
  Vec2 velocity[2];
  int pointCount = 0;
  Vec2 points[2];
  Vec2 normal;  // from side 0 towards side 1
};

// Box2D calls this from inside Step, and from DestroyBody and DestroyFixture. Fixtures that go
// with their body need no goodbye, since DestroyRec has already cleared the colliders' lists.
class Listener : public b2ContactListener, public b2DestructionListener {
 public:
  World* w = nullptr;
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture*) override {}
};

struct World {
  PhysicsSystem* system = nullptr;
  uint32_t sceneId = 0;
  std::unique_ptr<b2World> world;
  b2Body* ground = nullptr;                     // anchor of joints without a connected body
  // Held by pointer because each b2Body's user data, Rigidbody2D::rec_ and Collider2D::body_ point
  // at the record while this vector grows and shrinks.
  std::vector<std::unique_ptr<BodyRec>> bodies;  // creation order
  std::vector<Handle> joints;                    // Joint2D with a Box2D joint in this world
  std::map<PairKey, PairRec> pairs;
  std::vector<PairKey> touched;  // pairs whose count changed since they were last looked at
  Listener listener;
};

}  // namespace physics

using physics::BodyRec;
using physics::PairKey;
using physics::PairRec;
using physics::World;

namespace {

constexpr float kMaxPosition = 1e6f;  // a pose farther out is a fault, not a level

physics::FixtureTag* TagOf(b2Fixture* f) {
  return reinterpret_cast<physics::FixtureTag*>(f->GetUserData().pointer);
}
BodyRec* RecOf(b2Body* b) { return reinterpret_cast<BodyRec*>(b->GetUserData().pointer); }

// Index in the upper 32 bits, generation in the lower: index 3 and generation 7 give 0x300000007.
// This needs a uintptr_t of 64 bits.
uintptr_t PackHandle(Handle h) { return (uintptr_t(h.index) << 32) | uintptr_t(h.gen); }
Handle UnpackHandle(uintptr_t v) { return Handle{uint32_t(uint64_t(v) >> 32), uint32_t(uint64_t(v) & 0xffffffffu)}; }

template <class T>
T* Resolve(Handle h) {
  return dynamic_cast<T*>(detail::ResolveComponent(h));
}
// For handles whose type is known by construction (a generation never names another
// component): the hot paths skip the dynamic_cast.
template <class T>
T* As(Handle h) {
  return static_cast<T*>(detail::ResolveComponent(h));
}

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

// Changes whenever the object's transform or an ancestor's is set, or the chain of
// ancestors changes; `stop` (exclusive) ends the walk.
uint64_t ChainVersion(const GameObject* go, const GameObject* stop = nullptr) {
  uint64_t h = 1469598103934665603ull;
  for (const GameObject* o = go; o && o != stop; o = o->parent()) {
    h = Mix(h, o->transform.version());
    // Without the generation, moving the object under another parent whose transform has the same
    // version would go unnoticed.
    h = Mix(h, o->handle().gen);
  }
  return h;
}

// Box2D asserts that a new body's position and angle are finite, so callers test the pose before
// handing it over.
bool PoseOk(Vec2 p, float deg) {
  return IsFinite(p) && IsFinite(deg) && std::fabs(p.x) <= kMaxPosition && std::fabs(p.y) <= kMaxPosition &&
         std::fabs(deg) <= 1e9f;
}

b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

bool HasBodyAbove(const GameObject* go) {
  for (const GameObject* o = go ? go->parent() : nullptr; o; o = o->parent())
    for (Handle h : o->components())
      if (auto* rb = Resolve<Rigidbody2D>(h); rb && !rb->isDestroyed()) return true;
  return false;
}

// ---- Delivery ---------------------------------------------------------------------------------

Vec2 CurrentVelocity(Handle rigidbody) {
  auto* rb = Resolve<Rigidbody2D>(rigidbody);
  return rb ? rb->velocity() : Vec2{};
}

// Tells one side about the touch: the components on its collider's object first, then those on its
// body's object if that is a different one. r must be a copy, because a receiver may remove a
// collider and so erase the record from the map. Exits carry no contact points, and their
// velocities are read now instead of from the start of the touch.
void CallSide(const PairRec& r, int side, bool enter) {
  const int other = 1 - side;
  const uint32_t hook = r.trigger ? kHookTrigger : kHookCollision;
  Collider2D* own = Resolve<Collider2D>(r.collider[side]);
  GameObject* ownObj = own ? own->gameObject() : nullptr;
  const Handle receivers[2] = {ownObj ? ownObj->handle() : Handle{}, r.bodyObject[side]};

  Collision2D col;
  if (!r.trigger) {
    col.ownCollider = own;
    col.rigidbody = Resolve<Rigidbody2D>(r.rigidbody[other]);
    col.gameObject = detail::ResolveObject(r.bodyObject[other]);
    if (enter) {
      col.velocity = r.velocity[side];
      col.otherVelocity = r.velocity[other];
      col.contactCount = r.pointCount;
      // With side 0 below side 1 the stored normal is (0, 1); side 1 is told (0, 1) and side 0
      // gets (0, -1).
      const Vec2 n = side == 0 ? -r.normal : r.normal;  // out of the other side, towards this one
      for (int i = 0; i < r.pointCount; ++i) col.contacts[i] = {r.points[i], n};
    } else {
      col.velocity = CurrentVelocity(r.rigidbody[side]);
      col.otherVelocity = CurrentVelocity(r.rigidbody[other]);
    }
    col.relativeVelocity = col.velocity - col.otherVelocity;
  }

  for (int k = 0; k < 2; ++k) {
    if (k == 1 && receivers[1] == receivers[0]) continue;
    GameObject* go = detail::ResolveObject(receivers[k]);
    if (!go || !go->activeInHierarchy()) continue;
    const std::vector<Handle> comps = go->components();
    for (Handle h : comps) {
      if (!go->activeInHierarchy()) break;  // an earlier receiver turned its object off
      // Resolved one by one from a copied list, because an earlier receiver may have added,
      // destroyed or disabled components.
      Component* c = detail::ResolveComponent(h);
      if (!c || c->isDestroyed() || !c->enabled() || !(c->type()->hooks & hook)) continue;
      Collider2D* otherCol = Resolve<Collider2D>(r.collider[other]);
      if (!otherCol) return;  // nothing left to name as the other side
      if (r.trigger) {
        if (enter) c->OnTriggerEnter2D(otherCol);
        else c->OnTriggerExit2D(otherCol);
      } else {
        col.collider = otherCol;
        if (enter) c->OnCollisionEnter2D(col);
        else c->OnCollisionExit2D(col);
      }
    }
  }
}

void CallBoth(const PairRec& r, bool enter) {
  CallSide(r, 0, enter);
  CallSide(r, 1, enter);
}

void SortUnique(std::vector<PairKey>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// After a step: exits first (so leaving one thing and landing on another in one step ends
// landed), then enters, each in key order. Receivers may change anything; every record is
// looked up again before use.
void DeliverStep(World& w) {
  std::vector<PairKey> keys;
  // Receivers that remove colliders add keys to w.touched and make FlushRemovals read it; swapping
  // leaves that list free and keeps this one fixed.
  keys.swap(w.touched);
  SortUnique(keys);
  for (const PairKey& k : keys) {
    auto it = w.pairs.find(k);
    if (it == w.pairs.end()) continue;
    PairRec& r = it->second;
    // A ball that leaves the ground and lands again in one step goes 1, 0, 1: endedInStep brings
    // an exit here and the next loop an enter. Going from 2 contacts to 1 brings nothing.
    if (r.delivered && (r.count == 0 || r.endedInStep)) {
      // Cleared before the calls: if a receiver removes one of the colliders, FlushRemovals must
      // not find this exit still owed and send it twice.
      r.delivered = false;
      const PairRec copy = r;
      CallBoth(copy, false);
    }
  }
  for (const PairKey& k : keys) {
    auto it = w.pairs.find(k);
    if (it == w.pairs.end()) continue;
    PairRec& r = it->second;
    // A touch that began and ended since the last delivery has count 0 and was not delivered, so
    // neither loop reports it.
    if (!r.delivered && r.count > 0) {
      r.delivered = true;
      const PairRec copy = r;
      CallBoth(copy, true);
    }
  }
  for (const PairKey& k : keys) {
    auto it = w.pairs.find(k);
    if (it == w.pairs.end()) continue;
    it->second.endedInStep = false;
    it->second.removed = false;
    if (it->second.count == 0 && !it->second.delivered) w.pairs.erase(it);
  }
}

// A collider or body was just taken out: the touches it ended get their exits now.
void FlushRemovals(World& w) {
  // This can run between Step and DeliverStep, through the deferred calls, so touches the step
  // itself changed are left in w.touched for DeliverStep. Only pairs ended by a removal are
  // handled here.
  std::vector<PairKey> keys;
  for (const PairKey& k : w.touched) {
    auto it = w.pairs.find(k);
    if (it != w.pairs.end() && it->second.removed && it->second.count == 0) keys.push_back(k);
  }
  SortUnique(keys);
  for (const PairKey& k : keys) {
    auto it = w.pairs.find(k);
    if (it == w.pairs.end() || !it->second.removed || it->second.count != 0) continue;
    it->second.removed = false;
    if (it->second.delivered) {
      it->second.delivered = false;
      const PairRec copy = it->second;
      CallBoth(copy, false);
      // The receivers may have erased the record, which leaves the old iterator invalid.
      it = w.pairs.find(k);
    }
    if (it != w.pairs.end() && it->second.count == 0 && !it->second.delivered) w.pairs.erase(it);
  }
  std::erase_if(w.touched, [&w](const PairKey& k) { return !w.pairs.count(k); });
}

}  // namespace

// ---- Contact listener: counts only; never calls game code, never changes the world -------

void physics::Listener::BeginContact(b2Contact* contact) {
  b2Fixture* f[2] = {contact->GetFixtureA(), contact->GetFixtureB()};
  FixtureTag* t[2] = {TagOf(f[0]), TagOf(f[1])};
  if (!t[0] || !t[1]) return;
  // Box2D's A and B do not follow the keys, so the sides are put in key order here. Fixtures and
  // tags are swapped together to keep index i the same side in both.
  const bool swapped = t[0]->endpoint > t[1]->endpoint;
  if (swapped) {
    std::swap(f[0], f[1]);
    std::swap(t[0], t[1]);
  }
  const PairKey key{t[0]->endpoint, t[1]->endpoint};
  PairRec& r = w->pairs[key];
  // Just the first contact of a touch fills the record; further contacts between the same two
  // sides only raise count, and their points are not reported.
  if (r.count == 0) {
    r.trigger = t[0]->sensor || t[1]->sensor;
    for (int i = 0; i < 2; ++i) {
      r.collider[i] = t[i]->component;
      b2Body* b = f[i]->GetBody();
      const BodyRec* rec = RecOf(b);
      r.bodyObject[i] = rec ? rec->object : Handle{};
      // A static collider's own body has no Rigidbody2D behind it: its record's component is the
      // collider, so the handle stays null.
      r.rigidbody[i] = rec && !rec->ownedByCollider ? rec->component : Handle{};
      const b2Vec2 v = b->GetLinearVelocity();
      r.velocity[i] = {v.x, v.y};
    }
    r.pointCount = 0;
    if (!r.trigger) {
      b2WorldManifold wm;
      contact->GetWorldManifold(&wm);
      r.pointCount = std::min(contact->GetManifold()->pointCount, 2);
      for (int i = 0; i < r.pointCount; ++i) r.points[i] = {wm.points[i].x, wm.points[i].y};
      // Box2D's normal points from fixture A to fixture B. After a swap side 0 is B, so the normal
      // is turned round to keep pointing from side 0 to side 1.
      r.normal = swapped ? Vec2{-wm.normal.x, -wm.normal.y} : Vec2{wm.normal.x, wm.normal.y};
    }
  }
  ++r.count;
  w->touched.push_back(key);
}

void physics::Listener::EndContact(b2Contact* contact) {
  const FixtureTag* a = TagOf(contact->GetFixtureA());
  const FixtureTag* b = TagOf(contact->GetFixtureB());
  if (!a || !b) return;
  const PairKey key = a->endpoint < b->endpoint ? PairKey{a->endpoint, b->endpoint} : PairKey{b->endpoint, a->endpoint};
  auto it = w->pairs.find(key);
  if (it == w->pairs.end()) return;
  PairRec& r = it->second;
  if (r.count > 0) --r.count;
  if (r.count == 0) {
    // stepping_ and removing_ tell who ended the touch. removed lets FlushRemovals send the exit
    // at once; endedInStep lets DeliverStep send it even when a new touch has begun since.
    if (w->system->stepping_) r.endedInStep = true;
    if (w->system->removing_) r.removed = true;
  }
  w->touched.push_back(key);
}

// Box2D calls this for joints that go with a destroyed body, not for DestroyJoint. TryJoint put
// the packed handle in the user data.
void physics::Listener::SayGoodbye(b2Joint* joint) { w->system->JointGone(*w, UnpackHandle(joint->GetUserData().pointer)); }

// ---- The system -----------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) {}

PhysicsSystem::~PhysicsSystem() { OnShutdown(); }

PhysicsSystem* PhysicsSystem::Get() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<PhysicsSystem>() : nullptr;
}

void PhysicsSystem::SetGravity(Vec2 g) {
  if (!IsFinite(g)) {
    Log::Error("Physics: gravity must be finite; ignored");
    return;
  }
  gravity_ = g;
  for (auto& w : worlds_) w->world->SetGravity({g.x, g.y});
}

World* PhysicsSystem::FindWorld(uint32_t sceneId) const {
  for (auto& w : worlds_)
    if (w->sceneId == sceneId) return w.get();
  return nullptr;
}

// Makes the world on first use. The listener, the b2World and the body records keep pointers into
// it, and the unique_ptr in worlds_ keeps its address fixed when the vector grows.
World* PhysicsSystem::WorldFor(uint32_t sceneId) {
  if (World* w = FindWorld(sceneId)) return w;
  auto w = std::make_unique<World>();
  w->system = this;
  w->sceneId = sceneId;
  w->world = std::make_unique<b2World>(b2Vec2(gravity_.x, gravity_.y));
  w->listener.w = w.get();
  w->world->SetContactListener(&w->listener);
  w->world->SetDestructionListener(&w->listener);
  worlds_.push_back(std::move(w));
  return worlds_.back().get();
}

b2Body* PhysicsSystem::Ground(World& w) {
  if (!w.ground) {
    // A default b2BodyDef is a static body at the origin, so a world point is also its local point
    // there. It is not in w.bodies and has no fixtures, so it takes part in no touch.
    b2BodyDef def;
    w.ground = w.world->CreateBody(&def);
  }
  return w.ground;
}

b2World* PhysicsSystem::RawWorld(uint32_t sceneId) const {
  World* w = FindWorld(sceneId);
  return w ? w->world.get() : nullptr;
}

std::vector<uint32_t> PhysicsSystem::SceneIds() const {
  std::vector<uint32_t> out;
  for (auto& w : worlds_) out.push_back(w->sceneId);
  return out;
}

size_t PhysicsSystem::BodyCount(uint32_t sceneId) const {
  World* w = FindWorld(sceneId);
  return w ? w->bodies.size() : 0;
}

bool PhysicsSystem::SceneHasColliders(uint32_t sceneId) const {
  World* w = FindWorld(sceneId);
  if (!w) return false;
  for (auto& r : w->bodies)
    if (r->body->GetFixtureList()) return true;
  return false;
}

std::vector<Collider2D*> PhysicsSystem::CollidersAt(uint32_t sceneId, Vec2 p) const {
  std::vector<Collider2D*> out;
  World* w = FindWorld(sceneId);
  if (!w || !IsFinite(p)) return out;
  struct Query : b2QueryCallback {
    std::vector<b2Fixture*> hits;
    bool ReportFixture(b2Fixture* f) override {
      hits.push_back(f);
      return true;
    }
  } q;
  b2AABB box;
  box.lowerBound.Set(p.x - 1e-4f, p.y - 1e-4f);
  box.upperBound.Set(p.x + 1e-4f, p.y + 1e-4f);
  // Finds fixtures whose bounding boxes are near the point; TestPoint below then decides by the
  // real shape. Edges have no inside and fail TestPoint, so edge colliders are not returned.
  w->world->QueryAABB(&q, box);
  for (b2Fixture* f : q.hits) {
    if (!f->TestPoint({p.x, p.y})) continue;
    const physics::FixtureTag* t = TagOf(f);
    Collider2D* c = t ? Resolve<Collider2D>(t->component) : nullptr;
    if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) { return a->colliderId() < b->colliderId(); });
  return out;
}

void PhysicsSystem::RunOutsideStep(std::function<void()> fn) {
  if (stepping_) deferred_.push_back(std::move(fn));
  else fn();
}

void PhysicsSystem::RunDeferred() {
  while (!deferred_.empty()) {
    std::vector<std::function<void()>> now;
    now.swap(deferred_);
    for (auto& fn : now) fn();
  }
}

Rigidbody2D* PhysicsSystem::FindAttachedRigidbody(const Collider2D* c) const {
  // The nearest body counts even when it is disabled, so a collider under it waits for that body
  // and does not turn into a static one.
  for (const GameObject* o = c->gameObject(); o; o = o->parent())
    for (Handle h : o->components())
      if (auto* rb = Resolve<Rigidbody2D>(h); rb && !rb->isDestroyed()) return rb;
  return nullptr;
}

// ---- Bodies ---------------------------------------------------------------------------------

void PhysicsSystem::CreateBody(Rigidbody2D* rb) {
  if (!rb || rb->rec_ || !rb->isActiveAndEnabled()) return;
  if (stepping_) {
    Ref<Rigidbody2D> ref(rb);
    deferred_.push_back([this, ref] {
      if (Rigidbody2D* r = ref.get()) CreateBody(r);
    });
    return;
  }
  GameObject* go = rb->gameObject();
  World* w = WorldFor(go->sceneId());
  Vec2 p = go->transform.position();
  float a = go->transform.rotation();
  if (!PoseOk(p, a)) {
    Log::Error("Physics: " + go->Path() + ": the object's position or rotation is not a usable number; the body starts at 0, 0");
    p = {};
    a = 0;
  }
  if (!IsFinite(rb->velocity_) || std::fabs(rb->velocity_.x) > kMaxPosition || std::fabs(rb->velocity_.y) > kMaxPosition ||
      !IsFinite(rb->angularVelocity_)) {
    Log::Error("Physics: " + go->Path() + ": the body's velocity is not a usable number; it starts at rest");
    rb->velocity_ = {};
    rb->angularVelocity_ = 0;
  }
  // Given once and kept when the body is rebuilt, so the place of its events in the delivery order
  // does not change.
  if (rb->bodyId_ == 0) rb->bodyId_ = NextId();
  b2BodyDef def;
  def.type = ToB2(rb->bodyType_);
  def.position.Set(p.x, p.y);
  def.angle = a * Mathf::Deg2Rad;
  def.linearVelocity.Set(rb->velocity_.x, rb->velocity_.y);
  def.angularVelocity = rb->angularVelocity_ * Mathf::Deg2Rad;
  def.linearDamping = rb->linearDrag_;
  def.angularDamping = rb->angularDrag_;
  def.gravityScale = rb->gravityScale_;
  def.fixedRotation = rb->freezeRotation_;
  auto rec = std::make_unique<BodyRec>();
  rec->world = w;
  rec->component = rb->handle();
  rec->object = go->handle();
  // The lowest bit stays 0 for bodies and is 1 for triggers. Body 4 has key 8, a trigger with
  // collider id 6 has key 13. Static colliders use the same even form, so body and collider ids
  // must come from one counter, NextId.
  rec->key = rb->bodyId_ << 1;
  rec->scale = go->transform.lossyScale();
  rec->lastPos = p;
  rec->lastAngle = a;
  rec->chainVersion = ChainVersion(go);
  rec->nested = HasBodyAbove(go);
  rec->body = w->world->CreateBody(&def);
  rec->body->GetUserData().pointer = reinterpret_cast<uintptr_t>(rec.get());
  BodyRec* r = rec.get();
  w->bodies.push_back(std::move(rec));
  rb->rec_ = r;

  for (Collider2D* c : go->GetComponentsInChildren<Collider2D>(false)) {
    if (!c->wantsFixtures_ || c->isDestroyed() || c->body_ == r || FindAttachedRigidbody(c) != rb) continue;
    if (c->body_) DetachCollider(c);  // it was a static collider of its own until now
    if (!rb->rec_) return;            // an exit delivered just now turned the body off
    if (c->tag_.collider == 0) c->tag_.collider = NextId();
    if (BuildFixtures(c, r)) r->colliders.push_back(c->handle());
  }
  // Once after all fixtures are on, as the mass is summed over r->colliders. Joints that waited
  // for this body can be made now.
  ApplyMass(r);
  TryPendingJoints();
}

void PhysicsSystem::DestroyBody(Rigidbody2D* rb) {
  if (!rb || !rb->rec_) return;
  if (stepping_) {
    Ref<Rigidbody2D> ref(rb);
    deferred_.push_back([this, ref] {
      // A body turned off and on again while the step ran is kept as it is.
      if (Rigidbody2D* r = ref.get(); r && !r->isActiveAndEnabled()) DestroyBody(r);
    });
    return;
  }
  BodyRec* r = rb->rec_;
  const b2Vec2 v = r->body->GetLinearVelocity();
  // During a move a kinematic body carries a velocity made up by SyncBeforeStep; the one kept
  // aside is its own. Saving it lets CreateBody start a rebuilt body at the same speed.
  rb->velocity_ = r->moving ? r->keptVelocity : Vec2{v.x, v.y};
  rb->angularVelocity_ = (r->moving ? r->keptAngular : r->body->GetAngularVelocity()) * Mathf::Rad2Deg;
  // Cleared first, because DestroyRec frees r and then delivers exits to game code that may ask
  // for the body.
  rb->rec_ = nullptr;
  DestroyRec(*r->world, r);
}

void PhysicsSystem::DestroyRec(World& w, BodyRec* r) {
  for (Handle h : r->colliders)
    if (auto* c = Resolve<Collider2D>(h)) {
      c->fixtures_.clear();
      c->body_ = nullptr;
      c->ownsBody_ = false;
    }
  removing_ = true;
  w.world->DestroyBody(r->body);  // ends its touches (EndContact) and its joints (SayGoodbye)
  removing_ = false;
  std::erase_if(w.bodies, [r](const std::unique_ptr<BodyRec>& p) { return p.get() == r; });
  FlushRemovals(w);
}

// Finds new bodies for colliders left without one: the next body above, or a static body of their
// own. While rb itself is not destroyed FindAttachedRigidbody still returns it, and they attach to
// it or wait for it.
void PhysicsSystem::ReleaseColliders(Rigidbody2D* rb) {
  GameObject* go = rb ? rb->gameObject() : nullptr;
  if (!go) return;
  for (Collider2D* c : go->GetComponentsInChildren<Collider2D>(false))
    if (c->wantsFixtures_ && !c->body_ && !c->isDestroyed()) AttachCollider(c);
}

// Rebuilding goes through WorldFor with the object's present scene, which is what moves it across.
// A body takes its velocity along through DestroyBody, and CreateBody collects its colliders.
void PhysicsSystem::Migrate(Handle component) {
  if (auto* rb = Resolve<Rigidbody2D>(component)) {
    DestroyBody(rb);
    CreateBody(rb);
  } else if (auto* c = Resolve<Collider2D>(component)) {
    DetachCollider(c);
    AttachCollider(c);
  }
}

// ---- Colliders ------------------------------------------------------------------------------

void PhysicsSystem::AttachCollider(Collider2D* c) {
  if (!c || !c->wantsFixtures_ || c->body_ || c->isDestroyed()) return;
  if (stepping_) {
    Ref<Collider2D> ref(c);
    deferred_.push_back([this, ref] {
      if (Collider2D* k = ref.get()) AttachCollider(k);
    });
    return;
  }
  if (c->tag_.collider == 0) c->tag_.collider = NextId();
  if (Rigidbody2D* rb = FindAttachedRigidbody(c)) {
    // A body that is not simulated yet picks its colliders up when it is.
    if (rb->rec_ && BuildFixtures(c, rb->rec_)) {
      rb->rec_->colliders.push_back(c->handle());
      ApplyMass(rb->rec_);
    }
    return;
  }
  CreateOwnBody(c);
}

void PhysicsSystem::CreateOwnBody(Collider2D* c) {
  GameObject* go = c->gameObject();
  if (!go) return;
  const Vec2 p = go->transform.position();
  const float a = go->transform.rotation();
  if (!PoseOk(p, a)) {
    Log::Error("Physics: " + go->Path() + ": the object's position or rotation is not a usable number; " +
               c->type()->name + " takes no part");
    return;
  }
  World* w = WorldFor(go->sceneId());
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position.Set(p.x, p.y);
  def.angle = a * Mathf::Deg2Rad;
  auto rec = std::make_unique<BodyRec>();
  rec->world = w;
  rec->component = c->handle();
  rec->object = go->handle();
  rec->ownedByCollider = true;
  rec->key = c->tag_.collider << 1;
  rec->scale = go->transform.lossyScale();
  rec->lastPos = p;
  rec->lastAngle = a;
  rec->chainVersion = ChainVersion(go);
  rec->body = w->world->CreateBody(&def);
  rec->body->GetUserData().pointer = reinterpret_cast<uintptr_t>(rec.get());
  BodyRec* r = rec.get();
  if (!BuildFixtures(c, r)) {
    // rec is not in w->bodies yet and dies on return, so the b2Body pointing at it must go too.
    w->world->DestroyBody(r->body);
    return;
  }
  r->colliders.push_back(c->handle());
  c->ownsBody_ = true;
  w->bodies.push_back(std::move(rec));
}

bool PhysicsSystem::BuildFixtures(Collider2D* c, BodyRec* r) {
  using namespace physics_limits;
  GameObject* cobj = c->gameObject();
  GameObject* bobj = engine_.ResolveObject(r->object);
  if (!cobj || !bobj) return false;
  std::vector<ShapeSpec> shapes;
  c->LocalShapes(shapes);
  const bool same = cobj == bobj;
  const Vec2 s = cobj->transform.lossyScale();
  const Vec2 bpos = same ? Vec2{} : bobj->transform.position();
  const float brot = same ? 0 : bobj->transform.rotation();
  // Body coordinates have no scale. On the body's own object only the scale is applied; a child's
  // point goes to the world and back through the body's pose. With the body at (10, 0) turned 90
  // degrees, world point (10, 2) becomes (2, 0).
  auto toBody = [&](Vec2 p) -> Vec2 {
    if (same) return {p.x * s.x, p.y * s.y};
    return Mathf::Rotate(cobj->transform.TransformPoint(p) - bpos, -brot);
  };
  // A circle cannot become an ellipse, so the larger axis counts: scale (2, -3) turns radius 0.5
  // into 1.5.
  const float radiusScale = std::max(std::fabs(s.x), std::fabs(s.y));
  // Everything is checked before the first fixture: a collider is in whole or not at all.
  std::string err;
  if (!IsFinite(c->density_) || c->density_ < 0 || !IsFinite(c->friction_) || c->friction_ < 0 ||
      !IsFinite(c->bounciness_) || c->bounciness_ < 0)
    err = "density, friction and bounciness must be finite and not negative";
  for (ShapeSpec& sh : shapes) {
    if (!err.empty()) break;
    if (sh.kind == ShapeSpec::Circle) {
      sh.center = toBody(sh.center);
      sh.radius *= radiusScale;
      if (!IsFinite(sh.center) || std::fabs(sh.center.x) > kMaxCoordinate || std::fabs(sh.center.y) > kMaxCoordinate)
        err = "the circle's centre is not a usable number";
      else if (!IsFinite(sh.radius) || sh.radius < kMinSize * 0.5f || sh.radius > kMaxCoordinate)
        err = "the circle's radius after scaling is out of 0.005..1e5";
    } else {
      for (Vec2& p : sh.points) p = toBody(p);
      err = sh.kind == ShapeSpec::Polygon ? CheckPolygon(sh.points) : CheckEdgeChain(sh.points);
    }
  }
  if (!err.empty()) {
    Log::Error("Physics: " + cobj->Path() + ": " + c->type()->name + ": " + err +
               " (after its object's scale); the collider takes no part until that changes");
    // RetryRefused leaves the collider alone until this value differs, which saves a failed build
    // and a log line on each step.
    c->refusedVersion_ = ChainVersion(cobj);
    if (std::find(refused_.begin(), refused_.end(), c->handle()) == refused_.end()) refused_.push_back(c->handle());
    return false;
  }
  c->tag_.sensor = c->isTrigger_;
  c->tag_.endpoint = c->isTrigger_ ? ((c->tag_.collider << 1) | 1) : r->key;
  c->tag_.component = c->handle();
  b2FixtureDef fd;
  fd.density = 0;  // mass is the system's business (see ApplyMass)
  fd.friction = c->friction_;
  fd.restitution = c->bounciness_;
  fd.isSensor = c->isTrigger_;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c->tag_);
  for (const ShapeSpec& sh : shapes) {
    if (sh.kind == ShapeSpec::Circle) {
      b2CircleShape cs;
      cs.m_p.Set(sh.center.x, sh.center.y);
      cs.m_radius = sh.radius;
      fd.shape = &cs;
      c->fixtures_.push_back(r->body->CreateFixture(&fd));
    } else if (sh.kind == ShapeSpec::Polygon) {
      b2Vec2 v[b2_maxPolygonVertices];
      const int n = int(sh.points.size());
      for (int i = 0; i < n; ++i) v[i].Set(sh.points[i].x, sh.points[i].y);
      b2PolygonShape ps;
      ps.Set(v, n);
      fd.shape = &ps;
      c->fixtures_.push_back(r->body->CreateFixture(&fd));
    } else {
      for (size_t i = 0; i + 1 < sh.points.size(); ++i) {
        b2EdgeShape es;
        es.SetTwoSided({sh.points[i].x, sh.points[i].y}, {sh.points[i + 1].x, sh.points[i + 1].y});
        fd.shape = &es;
        c->fixtures_.push_back(r->body->CreateFixture(&fd));
      }
    }
  }
  c->body_ = r;
  c->onChild_ = !same;
  r->childColliders = r->childColliders || !same;
  // The walk stops before the body's object, so moving the body does not count, while moving the
  // child under it makes SyncBeforeStep rebuild the fixtures.
  c->relativeVersion_ = same ? 0 : ChainVersion(cobj, bobj);
  return true;
}

void PhysicsSystem::DestroyFixtures(Collider2D* c) {
  BodyRec* r = c->body_;
  if (!r) return;
  removing_ = true;
  for (b2Fixture* f : c->fixtures_) r->body->DestroyFixture(f);
  removing_ = false;
  c->fixtures_.clear();
  c->body_ = nullptr;
}

void PhysicsSystem::DetachCollider(Collider2D* c) {
  if (!c || !c->body_) return;
  if (stepping_) {
    Ref<Collider2D> ref(c);
    deferred_.push_back([this, ref] {
      // A collider switched off and on again during the step keeps its fixtures.
      if (Collider2D* k = ref.get(); k && !k->wantsFixtures_) DetachCollider(k);
    });
    return;
  }
  BodyRec* r = c->body_;
  World& w = *r->world;
  if (c->ownsBody_) {
    DestroyRec(w, r);
    return;
  }
  DestroyFixtures(c);
  std::erase(r->colliders, c->handle());
  // Fixtures carry density 0, so Box2D cannot follow the change itself; the mass is summed again
  // from the colliders that remain.
  ApplyMass(r);
  FlushRemovals(w);
}

void PhysicsSystem::RebuildCollider(Collider2D* c) {
  if (!c || !c->wantsFixtures_) return;
  if (stepping_) {
    Ref<Collider2D> ref(c);
    deferred_.push_back([this, ref] {
      if (Collider2D* k = ref.get()) RebuildCollider(k);
    });
    return;
  }
  DetachCollider(c);
  // The exits sent by the detach may have disabled the collider; AttachCollider tests
  // wantsFixtures_ again. Touches that continue get their enter after the next step.
  AttachCollider(c);
}

// ---- Mass -----------------------------------------------------------------------------------

PhysicsSystem::MassInfo PhysicsSystem::ComputeMass(const BodyRec* rec, const Rigidbody2D* rb) {
  MassInfo out;
  if (!rb) return out;
  double m = 0, cx = 0, cy = 0, i = 0;
  // Adds up mass, mass times centre, and inertia about the body's origin, which is how Box2D gives
  // a shape's I. Edges have no mass and add nothing.
  auto accumulate = [&](bool unitDensity) {
    if (!rec) return;
    for (Handle h : rec->colliders) {
      const auto* c = Resolve<Collider2D>(h);
      if (!c || c->isTrigger()) continue;  // triggers weigh nothing
      const float d = unitDensity ? 1.0f : c->density();
      if (!(d > 0)) continue;
      for (b2Fixture* f : c->fixtures_) {
        b2MassData md;
        f->GetShape()->ComputeMass(&md, d);
        m += md.mass;
        cx += double(md.mass) * md.center.x;
        cy += double(md.mass) * md.center.y;
        i += md.I;
      }
    }
  };
  accumulate(false);
  // An authored mass still needs a spread: take it from the shapes when densities are 0.
  if (!rb->useAutoMass() && !(m > 0)) accumulate(true);
  if (m > 0) {
    cx /= m;
    cy /= m;
    // Moves the inertia from the origin to the centre of mass. Mass 2 at (3, 0) with I 20 leaves
    // 20 - 18 = 2; rounding can push a small result below 0, hence the clamp.
    double ic = i - m * (cx * cx + cy * cy);
    if (ic < 0) ic = 0;
    if (!rb->useAutoMass()) {
      // Keeps the spread and scales it: shapes weighing 4 with an authored mass of 2 give half the
      // inertia.
      ic *= double(rb->mass_) / m;
      m = rb->mass_;
    }
    out.mass = float(m);
    out.localCenter = {float(cx), float(cy)};
    out.inertia = float(ic);
  } else {
    out.mass = rb->useAutoMass() ? 1.0f : rb->mass_;  // Box2D's own choice for a shapeless body
  }
  return out;
}

void PhysicsSystem::ApplyMass(BodyRec* rec) {
  if (!rec || !rec->body || rec->ownedByCollider || rec->body->GetType() != b2_dynamicBody) return;
  const auto* rb = Resolve<Rigidbody2D>(rec->component);
  if (!rb) return;
  const MassInfo mi = ComputeMass(rec, rb);
  b2MassData md;
  md.mass = mi.mass > 0 ? mi.mass : 1.0f;
  md.center.Set(mi.localCenter.x, mi.localCenter.y);
  md.I = 0;
  float ic = rb->freezeRotation() ? 0 : mi.inertia;
  if (ic > 0) {
    // Box2D takes I about the body origin and asserts that I - m·|c|² stays positive in
    // float: a small shape far from its body's origin could round it to zero.
    const float dcc = md.mass * b2Dot(md.center, md.center);
    float about = dcc + ic;
    for (int k = 0; k < 64 && !(about - dcc > 0); ++k) {
      ic *= 2;
      about = dcc + ic;
    }
    md.I = about - dcc > 0 ? about : 0;
  }
  rec->body->SetMassData(&md);
}

// ---- Joints ---------------------------------------------------------------------------------

void PhysicsSystem::RequestJoint(Joint2D* j) {
  if (!j) return;
  if (std::find(pendingJoints_.begin(), pendingJoints_.end(), j->handle()) == pendingJoints_.end())
    pendingJoints_.push_back(j->handle());
  // Made at once when both bodies are ready; otherwise the handle stays pending for CreateBody or
  // the next fixed step to try.
  if (!stepping_) TryPendingJoints();
}

void PhysicsSystem::DropJoint(Joint2D* j) {
  if (!j) return;
  std::erase(pendingJoints_, j->handle());
  if (!j->joint_) return;
  if (stepping_) {
    Ref<Joint2D> ref(j);
    deferred_.push_back([this, ref] {
      if (Joint2D* k = ref.get()) DropJoint(k);
    });
    return;
  }
  b2World* bw = j->joint_->GetBodyA()->GetWorld();
  for (auto& w : worlds_)
    if (w->world.get() == bw) {
      std::erase(w->joints, j->handle());
      w->world->DestroyJoint(j->joint_);
      break;
    }
  // DestroyJoint does not call SayGoodbye, so the pointer is cleared here.
  j->joint_ = nullptr;
}

void PhysicsSystem::RemakeJoint(Joint2D* j) {
  if (!j) return;
  const bool wanted = j->wantsJoint_;
  DropJoint(j);
  if (wanted) RequestJoint(j);
}

// Called from inside DestroyBody, so it only updates lists. The joint goes back to pending and is
// remade once the body is; configured_ stays true, so measured values are kept.
void PhysicsSystem::JointGone(World& w, Handle joint) {
  std::erase(w.joints, joint);
  if (auto* j = Resolve<Joint2D>(joint)) {
    j->joint_ = nullptr;
    if (j->wantsJoint_ && std::find(pendingJoints_.begin(), pendingJoints_.end(), joint) == pendingJoints_.end())
      pendingJoints_.push_back(joint);
  }
}

void PhysicsSystem::TryPendingJoints() {
  if (stepping_ || pendingJoints_.empty()) return;
  const std::vector<Handle> now = pendingJoints_;
  for (Handle h : now) {
    auto* j = Resolve<Joint2D>(h);
    if (!j || j->isDestroyed() || !j->wantsJoint_ || j->joint_ || TryJoint(j)) std::erase(pendingJoints_, h);
  }
}

// True when the joint request is settled (made, or impossible and logged).
bool PhysicsSystem::TryJoint(Joint2D* j) {
  GameObject* go = j->gameObject();
  if (!go) return true;
  Rigidbody2D* self = nullptr;
  for (Handle h : go->components())
    if (auto* rb = Resolve<Rigidbody2D>(h); rb && !rb->isDestroyed()) {
      self = rb;
      break;
    }
  if (!self) {
    Log::Error("Physics: " + go->Path() + ": " + j->type()->name + " needs a Rigidbody2D on its object");
    return true;
  }
  if (!self->rec_) return false;
  Rigidbody2D* other = j->connectedBody_.get();
  // A null handle means the world. A handle that no longer resolves had a partner, and carrying on
  // would pin this body to a fixed point of the world.
  if (!j->connectedBody_.handle().IsNull() && (!other || other->isDestroyed())) return true;  // its partner is gone
  if (other && !other->rec_) return false;
  World* w = self->rec_->world;
  if (other && other->rec_->world != w) {
    Log::Error("Physics: " + go->Path() + ": " + j->type()->name + " connects bodies of two scenes");
    return true;
  }
  b2Body* a = self->rec_->body;
  b2Body* b = other ? other->rec_->body : Ground(*w);
  if (a == b) {
    Log::Error("Physics: " + go->Path() + ": " + j->type()->name + " is connected to its own body");
    return true;
  }
  const Vec2 wa = go->transform.TransformPoint(j->anchor_);
  Vec2 wc;
  // First making only: the connected anchor is where the anchor is now. With the anchor at world
  // (3, 1) and an unturned, unscaled partner at (1, 1) it is stored as (2, 0), and later makings
  // start from that.
  if (j->autoConfigureConnectedAnchor_ && !j->configured_) {
    wc = wa;
    j->connectedAnchor_ = other ? other->transform().InverseTransformPoint(wa) : wa;
  } else {
    wc = other ? other->transform().TransformPoint(j->connectedAnchor_) : j->connectedAnchor_;
  }
  if (!IsFinite(wa) || !IsFinite(wc)) {
    Log::Error("Physics: " + go->Path() + ": " + j->type()->name + ": its anchors are not usable numbers");
    return true;
  }
  b2Joint* bj = j->Make(*w->world, a, b, wa, wc);
  if (!bj) return true;
  bj->GetUserData().pointer = PackHandle(j->handle());
  j->joint_ = bj;
  // Set after Make, which asks configuring() to decide whether to measure. A failed Make leaves it
  // false.
  j->configured_ = true;
  w->joints.push_back(j->handle());
  return true;
}

// ---- The step -------------------------------------------------------------------------------

void PhysicsSystem::SyncBeforeStep(World& w, float dt) {
  // Rebuilding and migrating change w.bodies and the collider lists and can run game code, so both
  // wait until the loop is done.
  std::vector<Handle> rebuild, migrate;
  for (size_t i = 0; i < w.bodies.size(); ++i) {
    BodyRec* r = w.bodies[i].get();
    GameObject* go = engine_.ResolveObject(r->object);
    if (!go) continue;
    if (go->sceneId() != w.sceneId) {  // moved to another scene (kept alive, reparented)
      migrate.push_back(r->component);
      continue;
    }
    const uint64_t v = ChainVersion(go);
    if (v != r->chainVersion) {
      r->chainVersion = v;
      const Vec2 p = go->transform.position();
      const float a = go->transform.rotation();
      if (p != r->lastPos || a != r->lastAngle) {
        if (PoseOk(p, a)) {
          r->body->SetTransform({p.x, p.y}, a * Mathf::Deg2Rad);
          r->body->SetAwake(true);
          r->lastPos = p;
          r->lastAngle = a;
        } else {
          Log::Error("Physics: " + go->Path() + ": moved to a position or rotation that is not a usable number; it goes back");
          go->transform.SetPositionAndRotation(r->lastPos, r->lastAngle);
          r->chainVersion = ChainVersion(go);
        }
      }
      const Vec2 s = go->transform.lossyScale();
      // Scale is worked into the fixtures' coordinates, so they have to be built again.
      if (s != r->scale) {
        r->scale = s;
        rebuild.insert(rebuild.end(), r->colliders.begin(), r->colliders.end());
      }
    }
    if (r->childColliders)
      for (Handle h : r->colliders)
        if (auto* c = As<Collider2D>(h); c && c->onChild_ && ChainVersion(c->gameObject(), go) != c->relativeVersion_)
          rebuild.push_back(h);
    if (r->ownedByCollider) continue;
    auto* rb = As<Rigidbody2D>(r->component);
    if (!rb || (!rb->hasMove_ && !rb->hasMoveRotation_)) continue;
    b2Body* b = r->body;
    const b2Vec2 cur = b->GetPosition();
    const float target = rb->hasMoveRotation_ ? rb->moveRotation_ * Mathf::Deg2Rad : b->GetAngle();
    // A kinematic body is moved by velocity, so that it pushes what it meets: from x 1 to 1.5 with
    // dt 0.02 is 25 units per second. WriteBack restores its own velocity after the step. Others
    // are placed at the target directly.
    if (rb->bodyType_ == RigidbodyType2D::Kinematic) {
      const b2Vec2 kept = b->GetLinearVelocity();
      r->keptVelocity = {kept.x, kept.y};
      r->keptAngular = b->GetAngularVelocity();
      r->moving = true;
      if (rb->hasMove_) b->SetLinearVelocity({(rb->movePosition_.x - cur.x) / dt, (rb->movePosition_.y - cur.y) / dt});
      if (rb->hasMoveRotation_) b->SetAngularVelocity((target - b->GetAngle()) / dt);
    } else {
      b->SetTransform(rb->hasMove_ ? b2Vec2(rb->movePosition_.x, rb->movePosition_.y) : cur, target);
    }
    b->SetAwake(true);
    rb->hasMove_ = rb->hasMoveRotation_ = false;
  }
  // Sorting by generation gives the same order on each run and brings doubles together; a collider
  // is listed twice when both the body's scale and its own chain changed.
  std::sort(rebuild.begin(), rebuild.end(), [](Handle a, Handle b) { return a.gen < b.gen; });
  rebuild.erase(std::unique(rebuild.begin(), rebuild.end()), rebuild.end());
  for (Handle h : rebuild)
    if (auto* c = Resolve<Collider2D>(h)) RebuildCollider(c);
  for (Handle h : migrate) Migrate(h);
}

// Copies body poses to the objects. Setting a parent's transform also carries its children along,
// so a nested body written before its parent ends up shifted; the second pass writes the nested
// ones again. When no nested body was written, one pass is enough.
void PhysicsSystem::WriteBack(World& w) {
  bool anyNested = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& up : w.bodies) {
      BodyRec* r = up.get();
      if (pass == 1 && !r->nested) continue;
      b2Body* b = r->body;
      if (r->moving) {
        b->SetLinearVelocity({r->keptVelocity.x, r->keptVelocity.y});
        b->SetAngularVelocity(r->keptAngular);
        r->moving = false;
      }
      if (b->GetType() == b2_staticBody) continue;
      const b2Vec2 p = b->GetPosition();
      const Vec2 pos{p.x, p.y};
      const float deg = b->GetAngle() * Mathf::Rad2Deg;
      // A nested body's parent may have moved under it: write it again in the second pass.
      if (pass == 0 && pos == r->lastPos && deg == r->lastAngle) continue;
      GameObject* go = engine_.ResolveObject(r->object);
      if (!go) continue;
      go->transform.SetPositionAndRotation(pos, deg);
      r->lastPos = pos;
      r->lastAngle = deg;
      // Takes in our own write, so the next SyncBeforeStep reacts just to changes made by others.
      r->chainVersion = ChainVersion(go);
      anyNested = anyNested || r->nested;
    }
    if (!anyNested) break;
  }
  // Writes to one object also change the chain of the bodies below it, so the stored versions are
  // all taken again.
  if (anyNested)
    for (auto& up : w.bodies)
      if (GameObject* go = engine_.ResolveObject(up->object)) up->chainVersion = ChainVersion(go);
}

void PhysicsSystem::RetryRefused() {
  if (refused_.empty()) return;
  const std::vector<Handle> now = refused_;
  for (Handle h : now) {
    auto* c = Resolve<Collider2D>(h);
    if (!c || !c->wantsFixtures_ || c->body_) {
      std::erase(refused_, h);
      continue;
    }
    if (ChainVersion(c->gameObject()) == c->refusedVersion_) continue;
    std::erase(refused_, h);
    AttachCollider(c);  // refused again: back on the list with the new version
  }
}

void PhysicsSystem::OnFixedStep(int64_t stepNanos) {
  if (stepNanos <= 0) return;
  const float dt = float(double(stepNanos) / 1e9);
  TryPendingJoints();
  RetryRefused();
  // Worlds made by receivers during this loop wait for the next step; the second test covers
  // worlds that went away meanwhile.
  const size_t n = worlds_.size();
  for (size_t i = 0; i < n && i < worlds_.size(); ++i) {
    World* w = worlds_[i].get();
    SyncBeforeStep(*w, dt);
    stepping_ = true;
    w->world->Step(dt, kVelocityIterations, kPositionIterations);
    stepping_ = false;
    // Deferred calls come before WriteBack so that new and removed bodies are settled, and events
    // come last so that receivers see the objects where the step left them.
    RunDeferred();
    WriteBack(*w);
    DeliverStep(*w);
  }
  ++steps_;
}

void PhysicsSystem::OnSceneUnloading(uint32_t sceneId) {
  auto it = std::find_if(worlds_.begin(), worlds_.end(), [sceneId](auto& w) { return w->sceneId == sceneId; });
  if (it == worlds_.end()) return;
  World* w = it->get();
  // Normally empty by now (its objects were turned off first); whatever still lives here
  // belongs to objects that left the scene and is rebuilt where they are now.
  std::vector<Handle> survivors;
  // The b2World is about to be freed without calling the listener, so the pointers into it are
  // cleared by hand and no exits are sent.
  for (auto& r : w->bodies) {
    survivors.push_back(r->component);
    if (!r->ownedByCollider)
      if (auto* rb = Resolve<Rigidbody2D>(r->component)) {
        const b2Vec2 v = r->body->GetLinearVelocity();
        rb->velocity_ = {v.x, v.y};
        rb->angularVelocity_ = r->body->GetAngularVelocity() * Mathf::Rad2Deg;
        rb->rec_ = nullptr;
      }
    for (Handle h : r->colliders)
      if (auto* c = Resolve<Collider2D>(h)) {
        c->fixtures_.clear();
        c->body_ = nullptr;
        c->ownsBody_ = false;
      }
  }
  for (Handle h : w->joints)
    if (auto* j = Resolve<Joint2D>(h)) {
      j->joint_ = nullptr;
      if (j->wantsJoint_) pendingJoints_.push_back(h);
    }
  worlds_.erase(it);
  // After the erase, as CreateBody and AttachCollider look up the world of the object's present
  // scene. w and its records are gone, which is why handles were collected.
  for (Handle h : survivors) {
    if (auto* rb = Resolve<Rigidbody2D>(h)) CreateBody(rb);
    else if (auto* c = Resolve<Collider2D>(h)) AttachCollider(c);
  }
}

void PhysicsSystem::OnShutdown() {
  // Like OnSceneUnloading, but nothing is rebuilt: no exits go out, and deferred calls are dropped
  // without running.
  for (auto& w : worlds_) {
    for (auto& r : w->bodies) {
      if (!r->ownedByCollider)
        if (auto* rb = Resolve<Rigidbody2D>(r->component)) rb->rec_ = nullptr;
      for (Handle h : r->colliders)
        if (auto* c = Resolve<Collider2D>(h)) {
          c->fixtures_.clear();
          c->body_ = nullptr;
          c->ownsBody_ = false;
        }
    }
    for (Handle h : w->joints)
      if (auto* j = Resolve<Joint2D>(h)) j->joint_ = nullptr;
  }
  worlds_.clear();
  pendingJoints_.clear();
  refused_.clear();
  deferred_.clear();
}

}  // namespace qe
