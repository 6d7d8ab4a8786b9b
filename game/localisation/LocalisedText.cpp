/*
 * Resolves the label once, then refreshes it from one of two hooks: OnEnable when onUpdate is off,
 * Update when it is on.
 */
#include "game/localisation/LocalisedText.h"

#include "engine/core/GameObject.h"
#include "game/localisation/LocalisationManager.h"

void LocalisedText::Awake() {
  if (!textField) textField = GetComponent<qe::Text>();
}

void LocalisedText::OnEnable() {
  if (!onUpdate) Refresh();
}

void LocalisedText::Update() {
  if (onUpdate) Refresh();
}

void LocalisedText::Refresh() {
  qe::Text* t = textField.get();
  // Without a label the key is not looked up, so it is not reported missing either.
  if (!t) return;
  t->font = LocalisationManager::CurrentFont();
  t->text = LocalisationManager::GetValue(ID);
}

void LocalisedText::Describe(qe::Reflect<LocalisedText> r) {
  QE_FIELD(r, ID);
  QE_FIELD(r, textField);
  QE_FIELD(r, onUpdate);
  QE_METHOD(r, Refresh);
}
