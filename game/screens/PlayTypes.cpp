// One line per component class of the screens around play and the sound toggle.
#include "engine/core/Component.h"
#include "game/audio/SoundButton.h"
#include "game/audio/SoundPlay.h"
#include "game/screens/Confetti.h"
#include "game/screens/FinalMenu.h"
#include "game/screens/HUDMenu.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/SkipMenu.h"

void RegisterPlayTypes() {
  qe::Register<Confetti>("Confetti");
  qe::Register<HUDMenu, Menu>("HUDMenu");
  qe::Register<PauseMenu, Menu>("PauseMenu");
  qe::Register<SkipMenu, Menu>("SkipMenu");
  qe::Register<FinalMenu, Menu>("FinalMenu");
  qe::Register<SoundButton>("SoundButton");
  qe::Register<SoundPlay>("SoundPlay");
}
