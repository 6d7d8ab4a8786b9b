#pragma once
// The UI as a whole: layout of every canvas tree (rect transforms, scaler, canvas groups) into
// screen pixels, the hit test that decides which widget takes a press, and the press/release
// handling of buttons and pointer handlers. Presses come from the input system, which asks
// the UI first and gives the level only what the UI let through. Works headless too: layout
// needs only qe::Screen.
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace qe {

class GameObject;

// x' = a x + c y + tx, y' = b x + d y + ty
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  bool Inverse(Affine& out) const;
};

struct UiNode {
  GameObject* object = nullptr;
  Affine toScreen;    // node space (canvas units, y up, pivot at the origin) -> screen pixels
  Rect rect;          // the node's rectangle in node space
  float alpha = 1;    // product of the canvas groups above (and on) it
  bool interactable = true;
  bool blocksRaycasts = true;
  float canvasScale = 1;  // screen pixels per canvas unit
  int canvas = 0;         // index of its canvas in draw order
};

namespace Ui {
// Every active UI object of every canvas, in draw order (canvases by sortingOrder, then each
// tree depth-first), laid out for the current qe::Screen.
std::vector<UiNode> Layout();
// The screen-pixel bounding box of a UI object; false when it is not in an active canvas.
bool ScreenRect(GameObject* object, Rect& out);
// Where a tap on the widget lands (its rectangle's centre), in screen pixels.
bool ScreenCenter(GameObject* object, Vec2& out);
// The topmost widget that takes a press at this point, or null: a Button, or a raycast-target
// graphic whose object has a pointer handler, not let through by a canvas group.
GameObject* HitTest(Vec2 screenPixels);
}  // namespace Ui

class UiSystem : public System {
 public:
  explicit UiSystem(Engine& engine);
  // A press: true when a widget took it (the level then does not see it).
  bool PointerDown(Vec2 screenPixels);
  // The release of the press the UI took: clicks when still over the pressed widget.
  void PointerUp(Vec2 screenPixels);
  bool pointerHeld() const { return pressedObject_ != Handle{}; }

  // Takes presses, moves and releases from the input system (done by itself once both exist).
  void HookInput();

  void OnInput() override { HookInput(); }

 private:
  Engine& engine_;
  Handle pressedObject_;
  bool hooked_ = false;
};

}  // namespace qe
