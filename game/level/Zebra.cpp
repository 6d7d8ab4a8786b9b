/*
 * Gates the jump on ground contact: the trigger callbacks set isCanJump on entering ground and
 * clear it on leaving, and a tap reads it together with the level's canTap before pushing the
 * body.
 */
#include "game/level/Zebra.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "game/audio/SoundManager.h"
#include "game/level/Universe.h"

bool Zebra::CountsAsGround(const qe::Collider2D* other) {
  const qe::GameObject* go = other ? other->gameObject() : nullptr;
  if (!go) return false;
  // The dead line is matched by part of its name, so an object called "DeadLine (2)" is excluded
  // too.
  return !go->CompareTag("Items") && !go->CompareTag("Coins") && go->name.find("DeadLine") == std::string::npos;
}

void Zebra::OnMouseDown() {
  Universe* u = Universe::instance.get();
  if (!u || !u->canTap || !isCanJump) return;
  if (qe::Rigidbody2D* rb = body()) rb->AddForce(kJump);
}

void Zebra::OnTriggerEnter2D(qe::Collider2D* other) {
  if (!CountsAsGround(other)) return;
  isCanJump = true;
  SoundManager::StopSfx("zebra");
  SetState(0);
}

void Zebra::OnTriggerExit2D(qe::Collider2D* other) {
  if (!CountsAsGround(other)) return;
  SoundManager::PlaySfx("sound_zebra", 1, "zebra");
  isCanJump = false;
  SetState(3);
}
