#pragma once
// Small value types shared by the audio engine, its backends and the game.
#include <cstdint>
#include <string>
#include <string_view>

namespace qe {

// The mixer's groups. Master is the root; Music and SFX hang under it; the three effect
// groups hang under SFX, so "VolumeSFX" silences every effect at once.
enum class MixerGroup : uint8_t { Master, Music, SFX, FX1, FX2, FXUI };
inline constexpr int kMixerGroupCount = 6;

std::string_view MixerGroupName(MixerGroup group);

// A voice that may have ended. The engine reuses its channel for a later voice and bumps the
// generation, so an old handle never reaches the new voice. generation 0 is never issued:
// a default handle is the null voice.
struct VoiceHandle {
  uint32_t index = 0;       // channel of the voice
  uint32_t generation = 0;  // 0: null handle
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(const VoiceHandle&, const VoiceHandle&) = default;
};

// How a voice plays. Designated initialisers read well at call sites:
//   audio.Play("Coin", {.group = MixerGroup::FX1, .volume = 0.5f});
struct PlayParams {
  MixerGroup group = MixerGroup::FX1;
  float volume = 1.0f;  // 0..1, multiplied by the group chain's gain
  bool loop = false;
  std::string tag = {};  // free text for StopTag; the engine attaches no meaning to it
};

// A backend's id for a loaded clip or music stream; kNoClip when loading failed.
using ClipId = int32_t;
inline constexpr ClipId kNoClip = -1;

}  // namespace qe
