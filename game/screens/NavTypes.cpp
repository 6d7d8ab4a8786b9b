// One line per component class of the navigation screens.
#include "engine/core/Component.h"
#include "game/screens/BStage.h"
#include "game/screens/BToggle.h"
#include "game/screens/Cartoon.h"
#include "game/screens/DailyMenu.h"
#include "game/screens/DailyPuzzle.h"
#include "game/screens/LevelButton.h"
#include "game/screens/LevelsMenu.h"
#include "game/screens/StageMenu.h"
#include "game/screens/SwipeLevelsMenu.h"
#include "game/screens/SwipePager.h"
#include "game/screens/SwipeStageMenu.h"

// The string is the name a class is looked up by, so it has to match what scenes and callers use.
// SwipePager is registered before the two pagers that name it as their base. StageMenu, LevelsMenu
// and DailyMenu name Menu, which is registered with the screen framework's own types.
void RegisterNavTypes() {
  qe::Register<BToggle>("BToggle");
  qe::Register<StageMenu, Menu>("StageMenu");
  qe::Register<BStage>("BStage");
  qe::Register<SwipePager>("SwipePager");
  qe::Register<SwipeStageMenu, SwipePager>("SwipeStageMenu");
  qe::Register<LevelsMenu, Menu>("LevelsMenu");
  qe::Register<LevelButton>("LevelButton");
  qe::Register<SwipeLevelsMenu, SwipePager>("SwipeLevelsMenu");
  qe::Register<DailyMenu, Menu>("DailyMenu");
  qe::Register<DailyPuzzle>("DailyPuzzle");
  qe::Register<Cartoon>("Cartoon");
}
