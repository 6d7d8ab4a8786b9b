/*
 * Connects one AudioEngine to the frame loop and chooses the backend it plays through.
 * InstallAudio passes ownership down a chain, backend to engine to system to Engine, and keeps a
 * raw pointer to the backend so the system can still reach it. The constructor binds the engine
 * globally and the destructor unbinds it.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>

#include "engine/audio/DeferredBackend.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/audio/SdlMixerBackend.h"

namespace qe {

AudioSystem::AudioSystem(std::unique_ptr<AudioEngine> audio) : audio_(std::move(audio)) { Audio::Bind(audio_.get()); }

AudioSystem::~AudioSystem() {
  // Another engine may have been bound since, and its binding must survive this destructor.
  if (&Audio::Get() == audio_.get()) Audio::Bind(nullptr);
}

void AudioSystem::OnLateFrame(int64_t realDeltaNanos) {
  // The second frame: the first one is drawn by now.
  if (deferred_ && ++lateFrames_ == 2) deferred_->Begin();
  audio_->Update(realDeltaNanos);
}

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
  DeferredBackend* deferred = nullptr;
  if (headless) {
    auto r = std::make_unique<RecordingBackend>();
    recording = r.get();
    backend = std::move(r);
  } else {
    const SdlMixerOptions options;
    // options is captured by value because the opener runs on the worker, after this function has
    // returned.
    auto d = std::make_unique<DeferredBackend>(options.channels, [options] {
      auto device = SdlMixerBackend::OpenOrSilent(options);
      SDL_TLSCleanup();  // SDL's per-thread state (its error text) is freed only on its own threads
      return device;
    });
    deferred = d.get();
    backend = std::move(d);
  }
  auto system = std::make_unique<AudioSystem>(
      std::make_unique<AudioEngine>(std::move(backend), engine.options().assetsDir + "/audio"));
  system->recording_ = recording;
  system->deferred_ = deferred;
  engine.AddSystem(std::move(system));
}

}  // namespace qe
