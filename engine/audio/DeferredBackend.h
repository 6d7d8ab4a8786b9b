#pragma once
// A sound device that opens on a worker once the game has drawn its first frame: a start does
// not wait for the audio library to load and the device to open. Whatever needs the device
// before then (a clip to load, a sound to play) waits for it at that call.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/audio/AudioBackend.h"

namespace qe {

class DeferredBackend final : public AudioBackend {
 public:
  using Opener = std::function<std::unique_ptr<AudioBackend>()>;
  // `channels`: the pool the opened device has (the engine sizes its voices by it at once).
  DeferredBackend(int channels, Opener open);
  ~DeferredBackend() override;
  DeferredBackend(const DeferredBackend&) = delete;
  DeferredBackend& operator=(const DeferredBackend&) = delete;

  // Starts opening on a worker; later calls do nothing.
  void Begin() { Start(); }
  // The device, opened here and now if the worker has not finished (or not begun).
  AudioBackend& Device() const;
  // Whether the device has been taken over from the worker.
  bool taken() const { return device_ != nullptr; }

  int ChannelCount() const override { return channels_; }
  ClipId LoadClip(const std::string& path) override { return Device().LoadClip(path); }
  int64_t ClipLengthNanos(ClipId clip) const override { return Device().ClipLengthNanos(clip); }
  bool Play(const ChannelStart& start) override;
  void Stop(int channel) override;
  void Pause(int channel) override;
  void Resume(int channel) override;
  void SetGain(int channel, float gain) override;
  bool IsBusy(int channel) const override;

  ClipId LoadMusic(const std::string& path) override { return Device().LoadMusic(path); }
  int64_t MusicLengthNanos(ClipId music) const override { return Device().MusicLengthNanos(music); }
  bool PlayMusic(ClipId music, bool loop, float gain, std::string_view name) override {
    return Device().PlayMusic(music, loop, gain, name);
  }
  void StopMusic() override;
  void PauseMusic() override;
  void ResumeMusic() override;
  void SetMusicGain(float gain) override;
  bool IsMusicBusy() const override;

  void OnLevel(std::string_view parameter, float dB) override;
  void Update(int64_t dtNanosReal) override;

 private:
  // The device once taken (taking it when the worker is done), else null: nothing plays on a
  // device before it is taken, so calls about channels and music have nothing to act on.
  AudioBackend* Taken() const;
  // A channel the taken device has (its pool may be smaller than promised).
  AudioBackend* On(int channel) const;
  void Start() const;

  int channels_;
  Opener open_;
  mutable std::thread worker_;
  mutable std::unique_ptr<AudioBackend> opened_;  // the worker's result, read after joining it
  mutable std::unique_ptr<AudioBackend> device_;
  mutable std::atomic<bool> done_{false};
  mutable bool begun_ = false;
};

}  // namespace qe
