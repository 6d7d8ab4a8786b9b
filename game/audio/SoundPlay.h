#pragma once
// Plays a named effect when its object starts, or when an animation cue or a control asks.
// Goes past the mute shortcut: a muted game still makes the voice, the mixer silences it.
#include <string>

#include "engine/core/Component.h"

class SoundPlay : public qe::Component {
 public:
  std::string soundName;
  bool playOnAwake = false;
  bool loop = false;

  void Start() override;
  // `name`, or soundName when `name` is empty.
  void PlaySound(std::string name);
  // `name` + "_1" or "_2", even odds.
  void PlaySoundRnd(std::string name);

  static void Describe(qe::Reflect<SoundPlay> r);
};
