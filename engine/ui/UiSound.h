#pragma once
// Plays a clip of the sound bank when called (a button's onClick binds "Play").
#include <string>

#include "engine/core/Component.h"

namespace qe {

class UiSound : public Component {
 public:
  std::string clip;
  float volume = 1;
  void Play();
  static void Describe(Reflect<UiSound> r);
};

}  // namespace qe
