#pragma once
// A pressable widget: a press on its rectangle (not let through by a canvas group) and a
// release over it run onClick, when it is interactable. Its target graphic (by default the
// first graphic on its object) is tinted by the state: normal, pressed or disabled, or shows
// the state's sprite when one is given.
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace qe {

class Button : public Component {
 public:
  bool interactable = true;
  EventList onClick;
  Ref<Graphic> targetGraphic;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  SpriteRef pressedSprite;
  SpriteRef disabledSprite;

  // Runs onClick when interactable and active (a tap that came through the UI does this).
  bool Click();
  bool pressed() const { return pressed_; }
  // What the target graphic is tinted with now.
  Color StateColor() const;
  Graphic* graphic() const;

  void OnDisable() override { pressed_ = false; }
  static void Describe(Reflect<Button> r);

 private:
  friend class UiSystem;
  bool pressed_ = false;
};

}  // namespace qe
