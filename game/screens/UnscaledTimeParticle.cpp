/*
 * Advances the particle system by hand when game time has all but stopped, since its own update
 * would barely move it.
 */
#include "game/screens/UnscaledTimeParticle.h"

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Time.h"

void UnscaledTimeParticle::Update() {
  if (qe::Time::timeScale() >= 0.01f) return;
  if (qe::ParticleSystem* ps = GetComponent<qe::ParticleSystem>()) ps->Simulate(qe::Time::unscaledDeltaTime(), true);
}
