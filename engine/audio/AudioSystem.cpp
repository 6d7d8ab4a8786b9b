/*
 * Owns the audio engine, binds it as the global Audio for its lifetime and passes frame, pause and
 * shutdown calls on to it.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/RecordingBackend.h"
#include "engine/audio/SdlMixerBackend.h"

namespace qe {

AudioSystem::AudioSystem(std::unique_ptr<AudioEngine> audio) : audio_(std::move(audio)) { Audio::Bind(audio_.get()); }

AudioSystem::~AudioSystem() {
  // Unbinds only its own engine, so a binding made since by another system survives.
  if (&Audio::Get() == audio_.get()) Audio::Bind(nullptr);
}

void AudioSystem::OnLateFrame(int64_t realDeltaNanos) { audio_->Update(realDeltaNanos); }

void AudioSystem::OnPause(bool paused) {
  if (paused) audio_->PauseAll();
  else audio_->ResumeAll();
}

void AudioSystem::OnShutdown() {
  audio_->StopAll();
  audio_->StopMusic();
}

void InstallAudio(Engine& engine, bool headless) {
  std::unique_ptr<AudioBackend> backend;
  RecordingBackend* recording = nullptr;
  if (headless) {
    auto r = std::make_unique<RecordingBackend>();
    // Taken before the move gives the backend away; the silent fallback below leaves it null.
    recording = r.get();
    backend = std::move(r);
  } else {
    backend = SdlMixerBackend::OpenOrSilent();
  }
  auto system = std::make_unique<AudioSystem>(
      std::make_unique<AudioEngine>(std::move(backend), engine.options().assetsDir + "/audio"));
  system->recording_ = recording;
  engine.AddSystem(std::move(system));
}

}  // namespace qe
