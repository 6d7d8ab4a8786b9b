/*
 * Looks up an animal's animator when none is set, switches off animals below kFallenY, and lets
 * LevelWon answer false without a Universe.
 */
#include "game/level/Animal.h"

#include "engine/core/GameObject.h"
#include "game/level/Universe.h"

bool LevelWon() {
  Universe* u = Universe::instance.get();
  return u && u->isWin;
}

void Animal::Awake() {
  if (!ani) ani = GetComponent<qe::Animator>();
}

void Animal::Update() {
  if (transform().position().y < kFallenY) gameObject()->SetActive(false);
}

void Animal::SetState(int state) {
  if (qe::Animator* a = ani.get()) a->SetInteger("state", state);
}
