/*
 * Stores the state and shows or hides the linked object to match; without that object only the
 * state changes.
 */
#include "game/screens/BToggle.h"

#include "engine/core/GameObject.h"

void BToggle::isOn(bool value) {
  _isOn = value;
  if (qe::GameObject* t = toggle.get()) t->SetActive(value);
}

bool BToggle::isOn() {
  if (qe::GameObject* t = toggle.get()) t->SetActive(_isOn);
  return _isOn;
}

void BToggle::Describe(qe::Reflect<BToggle> r) {
  QE_FIELD(r, _isOn);
  QE_FIELD(r, toggle);
}
