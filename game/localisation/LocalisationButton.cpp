/*
 * Finds its label once in Awake unless one is already assigned, then rewrites it each frame, so a
 * language change needs no notification.
 */
#include "game/localisation/LocalisationButton.h"

#include "engine/core/GameObject.h"
#include "game/localisation/LocalisationManager.h"

void LocalisationButton::Awake() {
  if (!textField) textField = GetComponent<qe::Text>();
}

void LocalisationButton::Update() {
  if (qe::Text* t = textField.get()) t->text = LocalisationManager::Code(LocalisationManager::curLang);
}

void LocalisationButton::Describe(qe::Reflect<LocalisationButton> r) { QE_FIELD(r, textField); }
