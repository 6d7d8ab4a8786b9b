/*
 * Steps coordinate through the controller's tutorialQue: a hint shows while that number equals its
 * own quie, and an accepted tap adds one, so the tap on step 0 brings up step 1.
 */
#include "game/level/Tutorial.h"

#include "engine/core/GameObject.h"
#include "game/level/Universe.h"

void Tutorial::Update() {
  Universe* u = Universe::instance.get();
  qe::GameObject* hint = tutorial.get();
  if (u && quie == u->tutorialQue && isActive) {
    // The delay runs down only during this step and is not refilled: 3 skips three frames and the
    // hint appears on the fourth.
    if (delay > 0) {
      --delay;
      return;
    }
    if (hint) hint->SetActive(true);
  } else if (hint) {
    hint->SetActive(false);
  }
}

void Tutorial::OnMouseDown() {
  Universe* u = Universe::instance.get();
  if (!u || !u->canTap || quie != u->tutorialQue || !isActive) return;
  if (qe::GameObject* hint = tutorial.get()) hint->SetActive(false);
  u->tutorialQue += 1;
}

void Tutorial::Describe(qe::Reflect<Tutorial> r) {
  QE_FIELD(r, isActive);
  QE_FIELD(r, tutorial);
  QE_FIELD(r, quie);
  QE_FIELD(r, delay);
}
