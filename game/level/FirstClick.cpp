/*
 * Starts the countdown once per level: the flag sits on the controller, so several such objects
 * share it.
 */
#include "game/level/FirstClick.h"

#include "game/level/Universe.h"

void FirstClick::OnMouseDown() {
  Universe* u = Universe::instance.get();
  if (!u || u->firstTap) return;
  u->firstTap = true;
  u->StartTimer();
}
