#pragma once
// The real sound device: SDL2_mixer with a fixed pool of channels for decoded clips and its
// music stream for music. All calls come from the main thread; the engine learns that a
// channel ended by polling Mix_Playing once a frame, never from Mix's callbacks (they run on
// the audio thread).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace qe {

struct SdlMixerOptions {
  int frequency = 44100;  // device rate; clips are converted to it when loaded
  int outputChannels = 2;
  int chunkSamples = 1024;  // device buffer; smaller is less latency, more wake-ups
  int channels = 32;        // pool of voices
};

class SdlMixerBackend final : public AudioBackend {
 public:
  // Starts SDL's audio subsystem and opens the device. nullptr (with a log line) when there is
  // no device or another SdlMixerBackend is open; the caller then runs silent.
  static std::unique_ptr<SdlMixerBackend> Open(const SdlMixerOptions& options = {});
  // The device when there is one, otherwise a silent stand-in that still keeps time, so voices
  // end as they would.
  static std::unique_ptr<AudioBackend> OpenOrSilent(const SdlMixerOptions& options = {});
  ~SdlMixerBackend() override;
  SdlMixerBackend(const SdlMixerBackend&) = delete;
  SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

  int ChannelCount() const override { return channels_; }
  ClipId LoadClip(const std::string& path) override;
  int64_t ClipLengthNanos(ClipId clip) const override;
  bool Play(const ChannelStart& start) override;
  void Stop(int channel) override;
  void Pause(int channel) override;
  void Resume(int channel) override;
  void SetGain(int channel, float gain) override;
  bool IsBusy(int channel) const override;

  ClipId LoadMusic(const std::string& path) override;
  int64_t MusicLengthNanos(ClipId music) const override;
  bool PlayMusic(ClipId music, bool loop, float gain, std::string_view name) override;
  void StopMusic() override;
  void PauseMusic() override;
  void ResumeMusic() override;
  void SetMusicGain(float gain) override;
  bool IsMusicBusy() const override;

  // The format the device was opened with.
  int Frequency() const { return frequency_; }
  int OutputChannels() const { return outputChannels_; }

 private:
  SdlMixerBackend() = default;
  bool Valid(int channel) const { return channel >= 0 && channel < channels_; }

  std::vector<Mix_Chunk*> chunks_;
  std::vector<int64_t> chunkLengths_;
  std::vector<Mix_Music*> music_;
  int channels_ = 0;
  int frequency_ = 0;
  int outputChannels_ = 0;
  int bytesPerFrame_ = 0;
};

}  // namespace qe
