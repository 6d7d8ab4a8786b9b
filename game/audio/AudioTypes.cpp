// One line per component class of the game's sound.
#include "engine/core/Component.h"
#include "game/audio/SoundCell.h"
#include "game/audio/SoundManager.h"

void RegisterAudioTypes() {
  qe::Register<SoundCell>("SoundCell");
  qe::Register<SoundManager>("SoundManager");
}
