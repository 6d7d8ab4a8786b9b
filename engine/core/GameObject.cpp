/*
 * Works out world transforms and searches the object tree on demand. World position, rotation and
 * scale are not stored: queries walk up the parent chain, and world setters convert to parent
 * space and store local values. Children and components are held as handles, so each lookup can
 * come back null and is checked. Changes to activity, parentage or the component list are passed
 * to the current Engine; without one they have no effect.
 */
#include "engine/core/GameObject.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qe {

// ---- Transform ------------------------------------------------------------------------------

Transform* Transform::parent() const {
  GameObject* p = owner_ ? owner_->parent() : nullptr;
  return p ? &p->transform : nullptr;
}

// Scales, then rotates, then moves. With scale (2, 2), rotation 90 and position (5, 0), local (1,
// 0) becomes (2, 0), then (0, 2), then (5, 2).
Vec2 Transform::TransformPoint(Vec2 local) const {
  const Vec2 s = lossyScale();
  const Vec2 scaled{local.x * s.x, local.y * s.y};
  return position() + Mathf::Rotate(scaled, rotation());
}

Vec2 Transform::InverseTransformPoint(Vec2 world) const {
  const Vec2 s = lossyScale();
  const Vec2 v = Mathf::Rotate(world - position(), -rotation());
  // Scale is undone last, the reverse of TransformPoint. An axis with zero scale cannot be
  // inverted and gives 0.
  return {s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0};
}

Vec2 Transform::position() const {
  const Transform* p = parent();
  return p ? p->TransformPoint(pos_) : pos_;
}

float Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() + rot_ : rot_;
}

// Multiplies axis by axis without regard to rotation, so the skew of a rotated child under an
// unevenly scaled parent is not represented.
Vec2 Transform::lossyScale() const {
  const Transform* p = parent();
  if (!p) return scale_;
  const Vec2 ps = p->lossyScale();
  return {ps.x * scale_.x, ps.y * scale_.y};
}

// Storing through the local setter also bumps version_, which is how a body notices the move.
void Transform::SetPosition(Vec2 world) {
  const Transform* p = parent();
  SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(float worldDeg) {
  const Transform* p = parent();
  SetLocalRotation(p ? worldDeg - p->rotation() : worldDeg);
}

void Transform::SetPositionAndRotation(Vec2 world, float worldDeg) {
  SetPosition(world);
  SetRotation(worldDeg);
}

// A rotation of 90 degrees gives sin(45 degrees), about 0.707.
float Transform::QuaternionZ() const { return std::sin(rotation() * Mathf::Deg2Rad * 0.5f); }

// ---- GameObject -----------------------------------------------------------------------------

void GameObject::SetActive(bool active) {
  if (Engine* e = Engine::Current()) e->SetActive(this, active);
}

GameObject* GameObject::GetChild(int i) const {
  return i >= 0 && i < int(children_.size()) ? detail::ResolveObject(children_[size_t(i)]) : nullptr;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (Engine* e = Engine::Current()) e->SetParent(this, newParent, worldPositionStays);
}

// Takes one name per pass: "Body/Eyes" looks for "Body", then for "Eyes" below it. The first live
// child with the name wins and there is no backtracking, so a later sibling of the same name is
// not tried.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (Handle h : cur->children_) {
      GameObject* c = detail::ResolveObject(h);
      if (c && !c->destroyed_ && c->name == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
  std::string p = name;
  for (const GameObject* o = parent(); o; o = o->parent()) p = o->name + "/" + p;
  return p;
}

Component* GameObject::GetComponent(const TypeInfo* type) const {
  if (!type) return nullptr;
  for (Handle h : components_) {
    Component* c = detail::ResolveComponent(h);
    // IsA lets a request for a base type find a derived component; the first match in list order
    // is returned.
    if (c && !c->isDestroyed() && c->type()->IsA(type)) return c;
  }
  return nullptr;
}

// Appends an object's own matches before those of its children, depth first, so the front of `out`
// is the nearest match on the first branch that has one. Unless inactive objects are included, an
// inactive one ends the search of its whole subtree.
void GameObject::CollectComponents(const TypeInfo* type, bool children, bool includeInactive,
                                   std::vector<Component*>& out) const {
  if (!type) return;
  if (!includeInactive && !activeInHierarchy()) return;
  for (Handle h : components_) {
    Component* c = detail::ResolveComponent(h);
    if (c && !c->isDestroyed() && c->type()->IsA(type)) out.push_back(c);
  }
  if (!children) return;
  for (Handle h : children_)
    if (GameObject* c = detail::ResolveObject(h); c && !c->destroyed_) c->CollectComponents(type, true, includeInactive, out);
}

Component* GameObject::AddComponent(const TypeInfo* type) {
  Engine* e = Engine::Current();
  return e ? e->AddComponent(this, type) : nullptr;
}

bool GameObject::SendMessage(std::string_view method, const Arg& arg, bool requireReceiver) {
  bool any = false;
  const Handle self = self_;
  // A called method may add or remove components, so the loop walks a copy and resolves each
  // handle again just before use.
  const std::vector<Handle> comps = components_;
  for (Handle h : comps) {
    Component* c = detail::ResolveComponent(h);
    if (!c || c->isDestroyed()) continue;
    const MethodInfo* m = c->type()->FindMethod(method);
    if (!m) continue;
    any = true;
    m->call(c, arg);
    // The call may have freed this object. `self` is a local copy, so the test reads no member;
    // `any` is already true, so `name` is not read afterwards either.
    if (!detail::ResolveObject(self)) break;
  }
  if (!any && requireReceiver)
    Log::Warn("SendMessage " + std::string(method) + " has no receiver on " + name);
  return any;
}

Transform& Component::transform() const { return gameObject()->transform; }
const std::string& Component::name() const {
  // The function returns a reference, so the empty fallback must outlive the call.
  static const std::string none;
  GameObject* go = gameObject();
  return go ? go->name : none;
}

}  // namespace qe
