// One line per component class of the game core, the screen framework and the sound manager.
#include "engine/core/Component.h"
#include "game/audio/SoundCell.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/Preloader.h"
#include "game/screens/MainMenu.h"
#include "game/screens/Menu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/ProcessingMenu.h"
#include "game/screens/QuitMenu.h"
#include "game/screens/Shutter.h"

void RegisterCoreTypes() {
  qe::Register<SoundCell>("SoundCell");
  qe::Register<SoundManager>("SoundManager");
  qe::Register<GameManager>("GameManager");
  qe::Register<Preloader>("Preloader");
  qe::Register<Menu>("Menu");
  qe::Register<MainMenu, Menu>("MainMenu");
  qe::Register<QuitMenu, Menu>("QuitMenu");
  qe::Register<ProcessingMenu, Menu>("ProcessingMenu");
  qe::Register<Shutter>("Shutter");
  qe::Register<MenuManager>("MenuManager");
}
