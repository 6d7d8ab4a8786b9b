/*
 * Forwards a clip name to the sound manager and does nothing while there is none. Only the
 * automatic play in Start honours the loop flag; plays asked for by name pass false.
 */
#include "game/audio/SoundPlay.h"

#include "engine/core/Random.h"
#include "game/audio/SoundManager.h"

namespace {
void Play(const std::string& clip, bool loop) {
  if (SoundManager* sm = SoundManager::instance.get())
    sm->PlayFX(clip, SoundFXChannel::First, loop, "sound", {0, 0}, 1);
}
}  // namespace

void SoundPlay::Start() {
  if (!soundName.empty() && playOnAwake) Play(soundName, loop);
}

void SoundPlay::PlaySound(std::string name) { Play(name.empty() ? soundName : name, false); }

// Unlike PlaySound, an empty name does not fall back to soundName here.
void SoundPlay::PlaySoundRnd(std::string name) {
  // Its own stream: a scene's sounds never shift the wheel's or the clicks' draws.
  const int n = qe::Random::Stream("soundPlay").Range(1, 3);
  Play(name + "_" + std::to_string(n), false);
}

void SoundPlay::Describe(qe::Reflect<SoundPlay> r) {
  QE_FIELD(r, soundName);
  QE_FIELD(r, playOnAwake);
  QE_FIELD(r, loop);
  QE_METHOD(r, PlaySound);
  QE_METHOD(r, PlaySoundRnd);
}
