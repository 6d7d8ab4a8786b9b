/*
 * Supplies the shared pager with the stage selection's page width, last page and current page;
 * without a menu the defaults stand.
 */
#include "game/screens/SwipeStageMenu.h"

void SwipeStageMenu::Awake() {
  if (StageMenu* m = scriptMenu.get()) {
    WW = m->WW;
    countOfStages = m->countOfStages;
  }
}

int32_t SwipeStageMenu::CurrentPage() const {
  StageMenu* m = scriptMenu.get();
  return m ? m->curToggle : 0;
}

void SwipeStageMenu::Describe(qe::Reflect<SwipeStageMenu> r) {
  QE_FIELD(r, scriptMenu);
}
