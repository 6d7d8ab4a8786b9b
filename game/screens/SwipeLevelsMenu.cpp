/*
 * Feeds the level selection's page width, last page and current page to the shared pager, and
 * passes drag events on to its buttons.
 */
#include "game/screens/SwipeLevelsMenu.h"

void SwipeLevelsMenu::Awake() {
  if (LevelsMenu* m = scriptMenu.get()) {
    WW = m->WW;
    countOfStages = m->countOfStages;
  }
}

int32_t SwipeLevelsMenu::CurrentPage() const {
  LevelsMenu* m = scriptMenu.get();
  return m ? m->curToggle : 0;
}

void SwipeLevelsMenu::OnDrag() {
  if (LevelsMenu* m = scriptMenu.get()) m->HoldButtons();
}

void SwipeLevelsMenu::OnSwipeEnded() {
  // The pager calls this after every swipe end, even one too short to turn a page, so held buttons
  // are released.
  if (LevelsMenu* m = scriptMenu.get()) m->ReleaseButtons();
}

void SwipeLevelsMenu::Describe(qe::Reflect<SwipeLevelsMenu> r) {
  QE_FIELD(r, scriptMenu);
}
