#pragma once
// GameObject: a named node of a scene with a 2D transform and components.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Pool.h"

namespace qe {

class GameObject;
class Engine;

// Position, rotation about z in degrees (counter-clockwise) and scale, relative to the parent.
class Transform {
 public:
  Vec2 localPosition() const { return pos_; }
  float localRotation() const { return rot_; }
  Vec2 localScale() const { return scale_; }
  void SetLocalPosition(Vec2 p) { pos_ = p; ++version_; }
  void SetLocalRotation(float deg) { rot_ = deg; ++version_; }
  void SetLocalScale(Vec2 s) { scale_ = s; ++version_; }

  Vec2 position() const;
  float rotation() const;
  Vec2 lossyScale() const;
  void SetPosition(Vec2 world);
  void SetRotation(float worldDeg);
  void SetPositionAndRotation(Vec2 world, float worldDeg);

  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;
  // The z part of the rotation as a unit quaternion (sin of half the angle): tilt tests use it.
  float QuaternionZ() const;

  Transform* parent() const;
  GameObject& gameObject() const { return *owner_; }
  // Changes on every set; a body compares it to notice that its object was moved by hand.
  uint32_t version() const { return version_; }

 private:
  friend class GameObject;
  friend class Engine;
  Vec2 pos_;
  float rot_ = 0;
  Vec2 scale_{1, 1};
  uint32_t version_ = 0;
  GameObject* owner_ = nullptr;
};

class GameObject {
 public:
  // The transform and the flags a frame checks for every object come first, in one cache line.
  Transform transform;

 private:
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;
  uint32_t deactivations_ = 0;  // routines started before the last deactivation are over

 public:
  std::string name;
  std::string tag;
  int layer = 0;

  QE_POOLED_CLASS
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Handle handle() const { return self_; }
  uint32_t sceneId() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_ && !destroyed_; }
  // Turning an object off disables its components and those of its children.
  void SetActive(bool active);
  bool isDestroyed() const { return destroyed_; }
  bool CompareTag(std::string_view t) const { return tag == t; }

  GameObject* parent() const { return detail::ResolveObject(parent_); }
  const std::vector<Handle>& children() const { return children_; }
  int childCount() const { return int(children_.size()); }
  GameObject* GetChild(int i) const;
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  // A descendant by path of names ("Body/Eyes"); "" is this object.
  GameObject* Find(std::string_view path) const;
  // Names from the scene root down ("Level/Owl/Body").
  std::string Path() const;

  const std::vector<Handle>& components() const { return components_; }
  Component* GetComponent(const TypeInfo* type) const;
  template <class T>
  T* GetComponent() const {
    return static_cast<T*>(GetComponent(TypeOf<T>()));
  }
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  // Adds and (if the object is active) wakes the component before returning it.
  Component* AddComponent(const TypeInfo* type);
  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(TypeOf<T>()));
  }

  // Counts its deactivations: a routine started before the last one is over.
  uint32_t deactivationCount() const { return deactivations_; }

  // Calls the method on every component of this object that has it (a warning if none has).
  bool SendMessage(std::string_view method, const Arg& arg = {}, bool requireReceiver = true);

 private:
  friend class Engine;
  GameObject() = default;
  void CollectComponents(const TypeInfo* type, bool children, bool includeInactive, std::vector<Component*>& out) const;

  Handle self_;
  Handle parent_;
  uint32_t scene_ = 0;
  std::vector<Handle> children_;
  std::vector<Handle> components_;
};

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<Component*> found;
  CollectComponents(TypeOf<T>(), false, true, found);
  std::vector<T*> out;
  for (Component* c : found) out.push_back(static_cast<T*>(c));
  return out;
}
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<Component*> found;
  CollectComponents(TypeOf<T>(), true, includeInactive, found);
  return found.empty() ? nullptr : static_cast<T*>(found.front());
}
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<Component*> found;
  CollectComponents(TypeOf<T>(), true, includeInactive, found);
  std::vector<T*> out;
  for (Component* c : found) out.push_back(static_cast<T*>(c));
  return out;
}
template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent())
    if (T* c = o->GetComponent<T>()) return c;
  return nullptr;
}
template <class T>
T* Component::GetComponent() const {
  GameObject* go = gameObject();
  return go ? go->GetComponent<T>() : nullptr;
}
inline ObjRef::ObjRef(GameObject* p) : h_(p ? p->handle() : Handle{}) {}

// ---- Creating, finding and destroying ------------------------------------------------------

// A new empty object in the active scene (or under `parent`, in its scene).
GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr);
// Destroyed at the end of this frame (or after `delay` seconds of game time).
void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component);
// A copy of `original` and its children (references inside the copied tree point into the
// copy), awake before it returns. World position and rotation as given.
GameObject* Instantiate(GameObject* original, Vec2 position, float rotation, GameObject* parent = nullptr);
GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr);
// An instance of assets/prefabs/NAME.json; null (and a logged error) if the prefab is faulty.
GameObject* InstantiatePrefab(std::string_view prefab, Vec2 position, float rotation, GameObject* parent = nullptr);
// Moves a root object (and its children) to the kept-alive scene.
void DontDestroyOnLoad(GameObject* object);

// Active objects only, over all loaded scenes, in creation order.
std::vector<Component*> FindObjectsOfType(const TypeInfo* type, bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (Component* c : FindObjectsOfType(TypeOf<T>(), includeInactive)) out.push_back(static_cast<T*>(c));
  return out;
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  auto all = FindObjectsOfType(TypeOf<T>(), includeInactive);
  return all.empty() ? nullptr : static_cast<T*>(all.front());
}
// An active object by name, or by path from a scene root ("Canvas/WinMenu").
GameObject* FindObject(std::string_view nameOrPath);
// Any object (active or not) by path from a root of a loaded scene.
GameObject* FindObjectByPath(std::string_view path);
std::vector<GameObject*> FindObjectsWithTag(std::string_view tag);

}  // namespace qe
