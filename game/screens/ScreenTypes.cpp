// One line per component class of the screen framework and the screens of this folder
// (a screen after its base class Menu).
#include "engine/core/Component.h"
#include "game/screens/Confetti.h"
#include "game/screens/FinalMenu.h"
#include "game/screens/GameMenu.h"
#include "game/screens/HUDMenu.h"
#include "game/screens/MainMenu.h"
#include "game/screens/Menu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/ProcessingMenu.h"
#include "game/screens/QuitMenu.h"
#include "game/screens/Shutter.h"
#include "game/screens/SkipMenu.h"
#include "game/screens/WinMenu.h"

void RegisterScreenTypes() {
  qe::Register<Menu>("Menu");
  qe::Register<MainMenu, Menu>("MainMenu");
  qe::Register<QuitMenu, Menu>("QuitMenu");
  qe::Register<ProcessingMenu, Menu>("ProcessingMenu");
  qe::Register<GameMenu, Menu>("GameMenu");
  qe::Register<WinMenu, Menu>("WinMenu");
  qe::Register<HUDMenu, Menu>("HUDMenu");
  qe::Register<PauseMenu, Menu>("PauseMenu");
  qe::Register<SkipMenu, Menu>("SkipMenu");
  qe::Register<FinalMenu, Menu>("FinalMenu");
  qe::Register<Confetti>("Confetti");
  qe::Register<Shutter>("Shutter");
  qe::Register<MenuManager>("MenuManager");
}
