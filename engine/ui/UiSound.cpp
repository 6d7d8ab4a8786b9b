/*
 * Plays the clip in the FXUI mixer group at the component's volume; an empty name is silent.
 */
#include "engine/ui/UiSound.h"

#include "engine/audio/AudioEngine.h"

namespace qe {

void UiSound::Play() {
  if (!clip.empty()) Audio::Get().Play(clip, MixerGroup::FXUI, volume);
}

void UiSound::Describe(Reflect<UiSound> r) {
  QE_FIELD(r, clip);
  QE_FIELD(r, volume).Range(0, 1);
  QE_METHOD(r, Play);
}

}  // namespace qe
