/*
 * Uses the body's kinematic state as the record of whether it has dropped: the accepted tap makes
 * it dynamic, so later taps return early. Collisions sound until the level is won, whatever was
 * hit.
 */
#include "game/level/Owl.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collision2D.h"
#include "game/audio/SoundManager.h"
#include "game/level/Universe.h"

void Owl::OnMouseDown() {
  Universe* u = Universe::instance.get();
  qe::Rigidbody2D* rb = body();
  if (!u || !u->canTap || !rb || !rb->isKinematic()) return;
  SoundManager::PlaySfx("sound_owl_click");
  SetState(3);
  rb->SetBodyType(qe::RigidbodyType2D::Dynamic);
  if (isHeavy)
    if (auto* circle = GetComponent<qe::CircleCollider2D>()) circle->SetDensity(3);
}

void Owl::OnCollisionEnter2D(const qe::Collision2D& col) {
  if (LevelWon()) return;
  // Speed sets the volume: 5 gives 0.5.
  SoundManager::PlaySfx("sound_owl_jump", 0.1f * col.velocity.Length());
}
