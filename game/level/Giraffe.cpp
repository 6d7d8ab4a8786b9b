/*
 * Handles the first animal hit in two stages: the collision stores the side and starts the topple
 * state, and a_Fall later applies the impulse with that stored side. A hit after the win returns
 * before isFall is set.
 */
#include "game/level/Giraffe.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collision2D.h"
#include "game/audio/SoundManager.h"

void Giraffe::OnCollisionEnter2D(const qe::Collision2D& col) {
  if (isFall || !col.gameObject || !col.gameObject->CompareTag("Animals")) return;
  if (LevelWon()) return;
  // A bumper at x 4 and a giraffe at x 6 give -1, a clockwise fall; equal positions count as a hit
  // from the right.
  side_ = col.gameObject->transform.position().x >= transform().position().x ? 1.0f : -1.0f;
  isFall = true;
  SoundManager::PlaySfx("sound_giraffe");
  SetState(3);
}

void Giraffe::a_Fall() {
  if (qe::Rigidbody2D* rb = body()) rb->AddTorque(side_ * fallImpulse, qe::ForceMode2D::Impulse);
}

void Giraffe::Describe(qe::Reflect<Giraffe> r) {
  QE_FIELD(r, isFall);
  QE_FIELD(r, fallImpulse);
  QE_METHOD(r, a_Fall);
}
