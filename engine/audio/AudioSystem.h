#pragma once
// Puts the audio engine into the frame loop: one Update per frame on real time, everything
// held while the app is in the background.
#include <memory>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"

namespace qe {

class DeferredBackend;
class RecordingBackend;

class AudioSystem final : public System {
 public:
  explicit AudioSystem(std::unique_ptr<AudioEngine> audio);
  ~AudioSystem() override;
  AudioEngine& audio() { return *audio_; }
  // The recording backend when installed headless (tests read its log), else null.
  RecordingBackend* recording() const { return recording_; }
  // The device that opens after the first frame (a window's), else null.
  DeferredBackend* deferred() const { return deferred_; }

  void OnLateFrame(int64_t realDeltaNanos) override;
  void OnPause(bool paused) override;
  void OnShutdown() override;

 private:
  friend void InstallAudio(Engine&, bool);
  std::unique_ptr<AudioEngine> audio_;
  RecordingBackend* recording_ = nullptr;
  DeferredBackend* deferred_ = nullptr;
  int lateFrames_ = 0;
};

// Headless: the recording backend (no device). Otherwise SDL_mixer, or silence without a device,
// opened on a worker once the first frame is drawn (see DeferredBackend.h). Clips come from
// assets/audio.
void InstallAudio(Engine& engine, bool headless);

}  // namespace qe
