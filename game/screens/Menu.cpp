/*
 * Switches a screen's object together with its onScene flag; overrides call these versions to keep
 * the two in step.
 */
#include "game/screens/Menu.h"

#include "engine/core/GameObject.h"

void Menu::Awake() { ani = GetComponent<qe::Animator>(); }

void Menu::Show() {
  onScene = true;
  gameObject()->SetActive(true);
}

void Menu::Hide() {
  onScene = false;
  gameObject()->SetActive(false);
}

void Menu::Describe(qe::Reflect<Menu> r) {
  QE_METHOD(r, Show);
  QE_METHOD(r, Hide);
  QE_METHOD(r, a_Hide);
}
