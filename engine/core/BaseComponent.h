#pragma once
// Component: the base of every behaviour. The engine owns components in a slot table and
// calls their hooks; anything kept past the current call refers to a component by Ref<T>
// (engine/core/Refs.h).
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Pool.h"
#include "engine/core/Reflect.h"

namespace qe {

class GameObject;
class Transform;
class Collider2D;
struct Collision2D;
class Routine;
struct RoutineId {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

namespace detail {
Component* ResolveComponent(Handle h);
GameObject* ResolveObject(Handle h);
Component* FindComponentOn(Handle object, const TypeInfo* type);  // first component that IsA(type)
}  // namespace detail

class Component {
 public:
  QE_POOLED_CLASS
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Handle handle() const { return self_; }
  // A component dies with its object (or before it), so its object is never a dangling pointer.
  GameObject* gameObject() const { return object_; }
  Transform& transform() const;
  const TypeInfo* type() const { return type_; }
  const std::string& name() const;  // its object's name

  // A disabled component gets no Update, FixedUpdate, LateUpdate, repaint or tap hooks.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool isDestroyed() const { return destroyed_; }

  template <class T>
  T* GetComponent() const;

  // ---- Hooks (public so that registration can see which ones a class overrides) ----
  virtual void Awake() {}       // first activation of its object
  virtual void OnEnable() {}    // every activation (after Awake the first time)
  virtual void Start() {}       // before its first Update, after every Awake of its scene
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}   // only for components that woke
  virtual void OnRepaint() {}   // once per drawn frame, headless too
  virtual void OnMouseDown() {}  // a tap landed on a collider of its object
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D*) {}
  virtual void OnTriggerExit2D(Collider2D*) {}
  virtual void OnApplicationPause(bool /*paused*/) {}  // the app went to the background or came back
  virtual void OnApplicationQuit() {}

  // ---- Timed routines and delayed calls, owned by this component ----
  // Runs at once up to its first wait; refused (a log line) while the object is inactive.
  // Ends when the object goes inactive or is destroyed.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();
  // Calls `fn` after `seconds` of game time (or real time), unless this component dies first.
  void Invoke(double seconds, std::function<void()> fn);
  void InvokeRealtime(double seconds, std::function<void()> fn);
  void CancelInvoke();

 private:
  friend class Engine;
  Handle self_;
  Handle owner_;
  GameObject* object_ = nullptr;  // the object named by owner_; null only before it is added
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableDelivered_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
};

}  // namespace qe
