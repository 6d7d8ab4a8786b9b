/*
 * Installs the physics system and forwards the Physics2D functions to it. Without a system the
 * queries come back empty, steps are 0, SetGravity does nothing and gravity() gives the default.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"

namespace qe {

void RegisterPhysicsTypes();

void InstallPhysics(Engine& engine) {
  RegisterPhysicsTypes();
  if (!engine.GetSystem<PhysicsSystem>()) engine.AddSystem(std::make_unique<PhysicsSystem>(engine));
}

namespace Physics2D {

Vec2 gravity() {
  PhysicsSystem* s = PhysicsSystem::Get();
  return s ? s->gravity() : Vec2{0, -9.81f};
}

void SetGravity(Vec2 g) {
  if (PhysicsSystem* s = PhysicsSystem::Get()) s->SetGravity(g);
}

std::vector<Collider2D*> OverlapPointAll(Vec2 p, uint32_t sceneId) {
  PhysicsSystem* s = PhysicsSystem::Get();
  Engine* e = Engine::Current();
  if (!s || !e) return {};
  return s->CollidersAt(sceneId ? sceneId : e->activeScene(), p);
}

Collider2D* OverlapPoint(Vec2 p, uint32_t sceneId) {
  auto all = OverlapPointAll(p, sceneId);
  // The list is sorted by creation id, so among overlapping colliders the one simulated first
  // wins.
  return all.empty() ? nullptr : all.front();
}

int64_t stepCount() {
  PhysicsSystem* s = PhysicsSystem::Get();
  return s ? s->stepCount() : 0;
}

}  // namespace Physics2D

}  // namespace qe
