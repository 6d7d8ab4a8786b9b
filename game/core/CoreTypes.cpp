// One line per component class of the game core.
#include "engine/core/Component.h"
#include "game/core/GameManager.h"
#include "game/core/Preloader.h"

void RegisterCoreTypes() {
  qe::Register<GameManager>("GameManager");
  qe::Register<Preloader>("Preloader");
}
