/*
 * Fills the TypeInfo records through which fields are found and methods called by name. Register
 * does its work once per class: it copies what the base registered, adds a factory and hook bits,
 * then lets Describe append the class's own entries. Those entries hold small lambdas built from
 * member pointers, so a caller needs only a pointer to the owner and, for a method, an Arg that
 * ArgAs converts. A base has to go first because its lists are copied at that moment.
 */
#pragma once
// Registration plumbing: fields and methods described through member pointers, hooks a class
// overrides found at compile time, and Register<T, Base>, which refuses (loudly) a class
// whose base is not registered yet.
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "engine/core/BaseComponent.h"

namespace qe {

class GameObject;
struct Collision2D;
class Collider2D;

template <class Owner, class M>
FieldInfo MakeField(std::string name, M Owner::*member, bool ownerIsComponent) {
  FieldInfo f;
  f.name = std::move(name);
  f.ops = CodecFor<M>();
  if (ownerIsComponent) {
    if constexpr (std::is_base_of_v<Component, Owner>)
      f.address = [member](void* owner) -> void* {
        // The void pointer must have been made from a Component pointer; casting back through
        // Component first keeps the address right when Owner places that base at an offset.
        return &(static_cast<Owner*>(static_cast<Component*>(owner))->*member);
      };
  } else {
    f.address = [member](void* owner) -> void* { return &(static_cast<Owner*>(owner)->*member); };
  }
  return f;
}

template <class A>
std::remove_cvref_t<A> ArgAs(const Arg& a) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>) {
    // Other kinds read as false, so a float of 1 does not count as true.
    return a.kind == ArgKind::Bool ? a.b : a.kind == ArgKind::Int ? a.i != 0 : false;
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    // A float is cut towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<D>(a.kind == ArgKind::Float ? static_cast<int>(a.f) : a.kind == ArgKind::Bool ? int(a.b) : a.i);
  } else if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(a.kind == ArgKind::Int ? static_cast<float>(a.i) : a.f);
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    return D(a.s);
  } else if constexpr (std::is_same_v<D, GameObject*>) {
    return detail::ResolveObject(a.object);
  } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>) {
    return static_cast<D>(detail::FindComponentOn(a.object, TypeOf<std::remove_pointer_t<D>>()));
  } else {
    static_assert(sizeof(D) == 0, "methods called by name take no argument or one bool, int, float, string or object");
  }
}

// A member pointer has the type of the class that declares the member, so &T::Update names
// Component only when nothing between T and Component overrides it. An override has to be
// accessible here and not overloaded, or this does not compile.
template <class T>
uint32_t DetectHooks() {
  uint32_t h = 0;
  if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) h |= kHookUpdate;
  if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) h |= kHookFixedUpdate;
  if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) h |= kHookLateUpdate;
  if (!std::is_same_v<decltype(&T::OnRepaint), void (Component::*)()>) h |= kHookRepaint;
  if (!std::is_same_v<decltype(&T::OnMouseDown), void (Component::*)()>) h |= kHookMouseDown;
  if (!std::is_same_v<decltype(&T::OnCollisionEnter2D), void (Component::*)(const Collision2D&)>) h |= kHookCollision;
  if (!std::is_same_v<decltype(&T::OnCollisionExit2D), void (Component::*)(const Collision2D&)>) h |= kHookCollision;
  if (!std::is_same_v<decltype(&T::OnTriggerEnter2D), void (Component::*)(Collider2D*)>) h |= kHookTrigger;
  if (!std::is_same_v<decltype(&T::OnTriggerExit2D), void (Component::*)(Collider2D*)>) h |= kHookTrigger;
  return h;
}

template <class T, class Base>
const TypeInfo* Register(const char* name) {
  static_assert(std::is_base_of_v<Component, T>, "only components are registered");
  static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
  TypeInfo*& slot = detail::TypeSlot<T>();
  if (slot) return slot;
  if constexpr (!std::is_same_v<Base, Component>)
    if (!TypeOf<Base>()) detail::BaseNotRegistered(name, typeid(Base).name());
  TypeInfo* info = detail::NewType(name);
  if constexpr (!std::is_same_v<Base, Component>) {
    const TypeInfo* base = TypeOf<Base>();
    info->base = base;
    // Copies, so entries added to T do not touch the base; its clearStatics stay with the base
    // alone.
    info->fields = base->fields;
    info->methods = base->methods;
    info->createFirst = base->createFirst;
  }
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
    info->create = [] { return std::unique_ptr<Component>(new T()); };
  info->hooks = DetectHooks<T>();
  // Set before Describe runs, so TypeOf for T already answers inside it.
  slot = info;
  // Only a Describe taking Reflect<T> is T's own; an inherited one was applied with the base.
  if constexpr (HasDescribe<T>) T::Describe(Reflect<T>(*info));
  return info;
}

}  // namespace qe
