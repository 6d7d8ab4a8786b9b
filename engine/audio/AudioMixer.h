#pragma once
// The mixer: a level in decibels per group, a gain per group chain, and the three levels the
// game reaches by name ("MasterVolume", "VolumeMusic", "VolumeSFX").
#include <array>
#include <string_view>

#include "engine/audio/AudioTypes.h"

namespace qe {

// -80 dB and below (and NaN) is exactly silent; otherwise 10^(dB/20).
float DbToGain(float dB);

class AudioMixer {
 public:
  static constexpr float kMinDb = -80.0f;  // silent
  static constexpr float kMaxDb = 20.0f;

  // The group a group feeds; Master feeds nothing and returns itself.
  static MixerGroup Parent(MixerGroup group);
  // True when `group` is `ancestor` or sits below it.
  static bool IsUnder(MixerGroup group, MixerGroup ancestor);

  // Levels are kept clamped to [kMinDb, kMaxDb]; NaN is refused.
  bool SetLevelDb(MixerGroup group, float dB);
  float LevelDb(MixerGroup group) const { return levels_[Index(group)]; }
  // Product of the gains from `group` up to Master.
  float ChainGain(MixerGroup group) const;

  // Exposed parameters by name. An unknown name or a NaN level returns false and changes nothing.
  bool SetFloat(std::string_view parameter, float dB);
  bool GetFloat(std::string_view parameter, float& dB) const;
  // The group behind an exposed parameter; false for an unknown name.
  static bool ParameterGroup(std::string_view parameter, MixerGroup& group);

 private:
  static int Index(MixerGroup g) { return static_cast<int>(g); }
  std::array<float, kMixerGroupCount> levels_{};  // dB, all 0 at start
};

}  // namespace qe
