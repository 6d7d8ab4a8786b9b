/*
 * Routes Hide through the animator, so only A_Hide, callable by name, reaches Menu::Hide.
 */
#include "game/screens/ProcessingMenu.h"

void ProcessingMenu::Hide() {
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 1);
}

void ProcessingMenu::Describe(qe::Reflect<ProcessingMenu> r) {
  QE_FIELD(r, processingText);
  QE_METHOD(r, A_Hide);
}
