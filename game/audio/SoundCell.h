#pragma once
// One voice of the sound manager: the object that owns an engine voice, its hold flag and the
// tag callers stop it by. The three fixed channels (music, ambient, persistent) carry one too.
#include <string>

#include "engine/audio/AudioTypes.h"
#include "engine/core/Component.h"

class SoundCell : public qe::Component {
 public:
  bool toRemove = false;
  bool pause = false;
  bool stoped = false;  // set by an explicit stop, read by nobody
  std::string ID = "sound";

  // The source: what it plays and how.
  qe::VoiceHandle voice;
  qe::MixerGroup group = qe::MixerGroup::FX1;
  float volume = 1.0f;
  bool loop = false;

  // Starts `clip` on this source (stopping what it played).
  bool PlayClip(const std::string& clip);
  void Stop();
  void PauseSource();
  void UnPauseSource();
  bool isPlaying() const;

  void OnDestroy() override { Stop(); }

  static void Describe(qe::Reflect<SoundCell> r);
};
