/*
 * Wraps one engine voice handle, starting, holding and stopping it with the cell's own settings.
 */
#include "game/audio/SoundCell.h"

#include "engine/audio/AudioEngine.h"

bool SoundCell::PlayClip(const std::string& clip) {
  qe::AudioEngine& audio = qe::Audio::Get();
  // Stopped before the handle is overwritten; otherwise the old voice could no longer be reached
  // through this cell.
  audio.Stop(voice);
  voice = audio.Play(clip, qe::PlayParams{group, volume, loop, ID});
  return bool(voice);
}

void SoundCell::Stop() {
  qe::Audio::Get().Stop(voice);
  voice = {};
}

void SoundCell::PauseSource() { qe::Audio::Get().Pause(voice); }
void SoundCell::UnPauseSource() { qe::Audio::Get().Resume(voice); }
bool SoundCell::isPlaying() const { return qe::Audio::Get().IsPlaying(voice); }

void SoundCell::Describe(qe::Reflect<SoundCell> r) {
  QE_FIELD(r, ID);
  QE_FIELD(r, volume);
  QE_FIELD(r, loop);
}
