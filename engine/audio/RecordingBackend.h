#pragma once
// A sound device for tests and headless runs: plays nothing, remembers every start, stop,
// pause, resume, gain and level change, and moves playback on by the real time each frame
// hands it, using each clip's true length, so voices end in the frame they would end on a
// device. Deterministic: the same calls give the same log.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace qe {

struct AudioEvent {
  enum class Kind : uint8_t { Play, Stop, Pause, Resume, Gain, Finish, Level };
  static constexpr int kMusic = -1;  // channel of music events
  static constexpr int kMixer = -2;  // channel of Level events

  Kind kind = Kind::Play;
  int64_t frame = 0;      // Update calls before the event (0 until the first frame)
  int64_t timeNanos = 0;  // real time handed to Update before the event
  int channel = 0;        // 0.., kMusic or kMixer
  std::string clip;       // clip the channel plays (empty for Level)
  std::string tag;        // Play of a channel: the voice's tag
  MixerGroup group = MixerGroup::FX1;  // Play of a channel
  float gain = 0;         // Play and Gain: the new gain
  bool loop = false;      // Play
  std::string parameter;  // Level: exposed parameter name
  float dB = 0;           // Level
};
std::string_view AudioEventKindName(AudioEvent::Kind kind);
// One line per event, for test failure messages: "f3 Play ch0 Coin FX1 gain=0.5 tag=sound".
std::string FormatAudioEvent(const AudioEvent& event);

class RecordingBackend final : public AudioBackend {
 public:
  explicit RecordingBackend(int channels = 32);

  int ChannelCount() const override { return static_cast<int>(channels_.size()); }
  ClipId LoadClip(const std::string& path) override;
  int64_t ClipLengthNanos(ClipId clip) const override;
  bool Play(const ChannelStart& start) override;
  void Stop(int channel) override;
  void Pause(int channel) override;
  void Resume(int channel) override;
  void SetGain(int channel, float gain) override;
  bool IsBusy(int channel) const override;

  ClipId LoadMusic(const std::string& path) override { return LoadClip(path); }
  int64_t MusicLengthNanos(ClipId music) const override { return ClipLengthNanos(music); }
  bool PlayMusic(ClipId music, bool loop, float gain, std::string_view name) override;
  void StopMusic() override { StopSlot(music_, AudioEvent::kMusic); }
  void PauseMusic() override { PauseSlot(music_, AudioEvent::kMusic, true); }
  void ResumeMusic() override { PauseSlot(music_, AudioEvent::kMusic, false); }
  void SetMusicGain(float gain) override { GainSlot(music_, AudioEvent::kMusic, gain); }
  bool IsMusicBusy() const override { return music_.busy; }

  void OnLevel(std::string_view parameter, float dB) override;
  void Update(int64_t dtNanosReal) override;

  // ---- What a test reads.
  const std::vector<AudioEvent>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // Off: no events are kept (long headless runs); playback timing goes on.
  void SetRecording(bool on) { recording_ = on; }
  // Events of one kind (and clip, when given), in order.
  std::vector<AudioEvent> EventsOf(AudioEvent::Kind kind, std::string_view clip = {}) const;
  int CountPlays(std::string_view clip) const { return static_cast<int>(EventsOf(AudioEvent::Kind::Play, clip).size()); }

  int64_t Frame() const { return frame_; }
  int64_t NowNanos() const { return now_; }
  // Time played into the clip (wraps for loops); kMusic for the music slot.
  int64_t PositionNanos(int channel) const;
  float Gain(int channel) const;
  bool IsPaused(int channel) const;
  std::string_view ClipOn(int channel) const;  // empty when idle

 private:
  struct Slot {
    bool busy = false;
    bool paused = false;
    bool loop = false;
    bool advancing = false;  // was sounding through the last frame: moves on in the next Update
    int64_t length = 0;
    int64_t position = 0;
    float gain = 0;
    std::string clip;
  };
  struct Clip {
    int64_t length = 0;
  };
  const Slot* SlotFor(int channel) const;
  void StopSlot(Slot& slot, int channel);
  void PauseSlot(Slot& slot, int channel, bool pause);
  void GainSlot(Slot& slot, int channel, float gain);
  AudioEvent& Record(AudioEvent::Kind kind, int channel, const Slot& slot);
  void Advance(Slot& slot, int channel, int64_t dt);

  std::vector<Clip> clips_;
  std::vector<Slot> channels_;
  Slot music_;
  std::vector<AudioEvent> events_;
  AudioEvent scratch_;  // target of Record while recording is off
  bool recording_ = true;
  int64_t frame_ = 0;
  int64_t now_ = 0;
};

}  // namespace qe
