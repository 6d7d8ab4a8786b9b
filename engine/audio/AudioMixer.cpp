/*
 * Converts decibel levels into linear gain along a fixed tree of groups. A level enters by group
 * or by exposed name and is stored clamped; ChainGain reads it back when it multiplies the path up
 * to Master. Parent defines the tree, and both upward walks depend on it reaching Master.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace qe {

std::string_view MixerGroupName(MixerGroup group) {
  switch (group) {
    case MixerGroup::Master: return "Master";
    case MixerGroup::Music: return "Music";
    case MixerGroup::SFX: return "SFX";
    case MixerGroup::FX1: return "FX1";
    case MixerGroup::FX2: return "FX2";
    case MixerGroup::FXUI: return "FXUI";
  }
  return "?";
}

float DbToGain(float dB) {
  if (!(dB > AudioMixer::kMinDb)) return 0.0f;  // NaN lands here too
  // 0 dB gives 1, -20 dB gives 0.1 and 20 dB gives 10.
  return static_cast<float>(std::pow(10.0, static_cast<double>(dB) / 20.0));
}

MixerGroup AudioMixer::Parent(MixerGroup group) {
  switch (group) {
    case MixerGroup::Master: return MixerGroup::Master;
    case MixerGroup::Music:
    case MixerGroup::SFX: return MixerGroup::Master;
    case MixerGroup::FX1:
    case MixerGroup::FX2:
    case MixerGroup::FXUI: return MixerGroup::SFX;
  }
  // A value outside the enum also maps to Master, so the upward walks still end.
  return MixerGroup::Master;
}

bool AudioMixer::IsUnder(MixerGroup group, MixerGroup ancestor) {
  for (;;) {
    if (group == ancestor) return true;
    if (group == MixerGroup::Master) return false;
    group = Parent(group);
  }
}

bool AudioMixer::SetLevelDb(MixerGroup group, float dB) {
  // Tested before the clamp, whose comparisons would let NaN through into levels_.
  if (std::isnan(dB)) return false;
  levels_[Index(group)] = std::clamp(dB, kMinDb, kMaxDb);
  return true;
}

float AudioMixer::ChainGain(MixerGroup group) const {
  float gain = DbToGain(LevelDb(group));
  // With FX1 and SFX at -20 dB and Master at 0 dB, FX1 gets 0.1 * 0.1 * 1 = 0.01.
  while (group != MixerGroup::Master) {
    group = Parent(group);
    gain *= DbToGain(LevelDb(group));
  }
  return gain;
}

bool AudioMixer::ParameterGroup(std::string_view parameter, MixerGroup& group) {
  if (parameter == "MasterVolume") group = MixerGroup::Master;
  else if (parameter == "VolumeMusic") group = MixerGroup::Music;
  else if (parameter == "VolumeSFX") group = MixerGroup::SFX;
  else return false;
  return true;
}

bool AudioMixer::SetFloat(std::string_view parameter, float dB) {
  MixerGroup group;
  // The && keeps the unset group from being read when the name is unknown.
  return ParameterGroup(parameter, group) && SetLevelDb(group, dB);
}

bool AudioMixer::GetFloat(std::string_view parameter, float& dB) const {
  MixerGroup group;
  if (!ParameterGroup(parameter, group)) return false;
  dB = LevelDb(group);
  return true;
}

}  // namespace qe
