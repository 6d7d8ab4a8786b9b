#pragma once
// The rectangle of a UI object inside its parent's, in canvas units with y up: anchors (0..1 of
// the parent's rectangle), pivot (0..1 of its own), anchored position (pivot from the anchors'
// reference point) and size delta (size beyond the anchors' span). The object's Transform
// adds on top: its local position offsets the pivot, its rotation and scale turn and scale
// about the pivot, so tweens and animator clips move UI as they move sprites.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};

  // Stretch to the parent's rectangle, with no margins.
  void Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }

  static void Describe(Reflect<RectTransform> r);
};

}  // namespace qe
