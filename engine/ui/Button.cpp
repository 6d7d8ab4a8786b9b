/*
 * Runs the click event and picks the graphic and tint for the button's state; pressed_ is set
 * elsewhere, by UiSystem.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

namespace qe {

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

Graphic* Button::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

Color Button::StateColor() const {
  // Tested first, so a button disabled while held down shows the disabled colour.
  if (!interactable) return disabledColor;
  if (pressed_) return pressedColor;
  return normalColor;
}

void Button::Describe(Reflect<Button> r) {
  QE_FIELD(r, interactable);
  QE_FIELD(r, onClick);
  QE_FIELD(r, targetGraphic);
  QE_FIELD(r, normalColor);
  QE_FIELD(r, pressedColor);
  QE_FIELD(r, disabledColor);
  QE_FIELD(r, pressedSprite);
  QE_FIELD(r, disabledSprite);
  r.Method("Click", &Button::Click);
}

}  // namespace qe
