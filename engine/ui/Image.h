#pragma once
// A picture filling its rectangle: simple (stretched, or fitted with preserveAspect) or
// filled (a part of it shown by fillAmount: horizontally, vertically or as a radial sweep).
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace qe {

enum class ImageType : uint8_t { Simple, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  SpriteRef sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  static void Describe(Reflect<Image> r);
};

}  // namespace qe
