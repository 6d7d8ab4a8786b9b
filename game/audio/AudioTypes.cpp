// One line per component class of the game's sound.
#include "engine/core/Component.h"
#include "game/audio/SoundButton.h"
#include "game/audio/SoundCell.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundPlay.h"

void RegisterAudioTypes() {
  qe::Register<SoundCell>("SoundCell");
  qe::Register<SoundManager>("SoundManager");
  qe::Register<SoundButton>("SoundButton");
  qe::Register<SoundPlay>("SoundPlay");
}
