#pragma once
// What the audio engine needs from a sound device: a fixed pool of channels that play decoded
// clips, and one streamed music slot. Backends know nothing of groups or decibels; the engine
// hands them a final gain per channel. Every call comes from the main thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/AudioTypes.h"

namespace qe {

// One channel start. Name, tag and group are only for backends that keep a log.
struct ChannelStart {
  int channel = 0;
  ClipId clip = kNoClip;
  bool loop = false;
  float gain = 1.0f;  // 0..1 after the mixer; gains above 1 are clipped by the device
  std::string_view clipName;
  std::string_view tag;
  MixerGroup group = MixerGroup::FX1;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // Size of the channel pool; channels are 0 .. ChannelCount()-1.
  virtual int ChannelCount() const = 0;

  // Decoded clips for channels. kNoClip when the file cannot be read; the backend sets no log
  // line of its own for that, the engine reports it once per name.
  virtual ClipId LoadClip(const std::string& path) = 0;
  virtual int64_t ClipLengthNanos(ClipId clip) const = 0;

  // A started channel stays busy until its clip ends (never, when looping) or it is stopped.
  // A paused channel is busy. Starting a busy channel replaces what it played.
  virtual bool Play(const ChannelStart& start) = 0;
  virtual void Stop(int channel) = 0;
  virtual void Pause(int channel) = 0;
  virtual void Resume(int channel) = 0;
  virtual void SetGain(int channel, float gain) = 0;
  virtual bool IsBusy(int channel) const = 0;

  // Streamed music: one at a time; playing a new one replaces the old.
  virtual ClipId LoadMusic(const std::string& path) = 0;
  virtual int64_t MusicLengthNanos(ClipId music) const = 0;
  virtual bool PlayMusic(ClipId music, bool loop, float gain, std::string_view name) = 0;
  virtual void StopMusic() = 0;
  virtual void PauseMusic() = 0;
  virtual void ResumeMusic() = 0;
  virtual void SetMusicGain(float gain) = 0;
  virtual bool IsMusicBusy() const = 0;

  // An exposed mixer level changed (already applied through the gains); for logs.
  virtual void OnLevel(std::string_view /*parameter*/, float /*dB*/) {}
  // Once per frame, before the engine polls for finished channels. Real time.
  virtual void Update(int64_t /*dtNanosReal*/) {}
};

}  // namespace qe
