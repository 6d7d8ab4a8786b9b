#pragma once
// A UI canvas: the root of a tree of widgets drawn over every camera, in ascending
// sortingOrder (creation order among equals). A canvas inside another canvas is just part of
// its tree.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace qe {

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  static void Describe(Reflect<Canvas> r);
};

enum class ScaleMode : uint8_t { ConstantPixelSize, ScaleWithScreenSize };

// How many screen pixels a canvas unit is. ScaleWithScreenSize blends, in log space, the
// width ratio (match 0) and the height ratio (match 1) of the screen to the reference.
class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;
  float scaleFactor = 1;  // ConstantPixelSize

  float ScaleFor(int screenWidth, int screenHeight) const;
  static void Describe(Reflect<CanvasScaler> r);
};

}  // namespace qe
