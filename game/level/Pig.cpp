/*
 * Runs the squeal as a coroutine that keeps contacted raised while it waits, so hits in that time
 * are ignored. After the win it ends before the sound and the flag.
 */
#include "game/level/Pig.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collision2D.h"
#include "game/audio/SoundManager.h"

void Pig::OnCollisionEnter2D(const qe::Collision2D& col) {
  if (contacted || !col.gameObject || !col.gameObject->CompareTag("Animals")) return;
  StartCoroutine(Contact());
}

qe::Routine Pig::Contact() {
  if (LevelWon()) co_return;
  SoundManager::PlaySfx("sound_pig");
  contacted = true;
  co_await qe::WaitForSeconds(1.5);
  contacted = false;
}
