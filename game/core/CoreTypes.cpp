// One line per component class of the game core, the screen framework and the sound manager.
#include "engine/core/Component.h"
#include "game/audio/SoundCell.h"
#include "game/audio/SoundManager.h"

void RegisterCoreTypes() {
  qe::Register<SoundCell>("SoundCell");
  qe::Register<SoundManager>("SoundManager");
}
