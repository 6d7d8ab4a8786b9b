/*
 * Answers each animal hit with a torque chosen by the hitter's side, and with a cry that a
 * one-second flag keeps from repeating. The two are independent: the torque applies even while the
 * cry is held back.
 */
#include "game/level/Penguin.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collision2D.h"
#include "game/audio/SoundManager.h"

void Penguin::OnCollisionEnter2D(const qe::Collision2D& col) {
  if (!col.gameObject || !col.gameObject->CompareTag("Animals")) return;
  if (!contacted) StartCoroutine(Contact());
  const float dx = col.gameObject->transform.position().x - transform().position().x;
  qe::Rigidbody2D* rb = body();
  if (fixDirection) {
    if (!oneTime) {
      // The first hit fixes the sign. If it comes from the right, 1000 is stored and used again
      // for later hits from the left.
      power = dx >= 0 ? 1000 : -1000;
      oneTime = true;
    }
    if (rb) rb->AddTorque(float(power));
  } else if (rb) {
    // Drops the spin left from earlier hits, so the new torque alone sets the direction.
    rb->SetAngularVelocity(0);
    rb->AddTorque(dx >= 0 ? 1000.0f : -1000.0f);
  }
}

qe::Routine Penguin::Contact() {
  if (LevelWon()) co_return;
  SoundManager::PlaySfx("sound_penguin");
  contacted = true;
  co_await qe::WaitForSeconds(1);
  contacted = false;
}

void Penguin::Describe(qe::Reflect<Penguin> r) {
  QE_FIELD(r, fixDirection);
  QE_FIELD(r, oneTime);
  QE_FIELD(r, power);
  QE_FIELD(r, contacted);
}
