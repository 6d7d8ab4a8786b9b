/*
 * Registers the canvas fields and works out the scale from canvas units to screen pixels.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

namespace qe {

void Canvas::Describe(Reflect<Canvas> r) { QE_FIELD(r, sortingOrder); }

float CanvasScaler::ScaleFor(int w, int h) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  // The logarithms need positive ratios.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
  const float lw = std::log2(float(w) / referenceResolution.x), lh = std::log2(float(h) / referenceResolution.y);
  const float m = matchWidthOrHeight < 0 ? 0 : matchWidthOrHeight > 1 ? 1 : matchWidthOrHeight;
  // At 1600x600 against 800x600 the logs are 1 and 0; match 0.5 gives 2^0.5, about 1.41.
  return std::exp2(lw + (lh - lw) * m);
}

void CanvasScaler::Describe(Reflect<CanvasScaler> r) {
  QE_FIELD(r, uiScaleMode).Range(0, 1);
  QE_FIELD(r, referenceResolution);
  QE_FIELD(r, matchWidthOrHeight).Range(0, 1);
  QE_FIELD(r, scaleFactor).Range(0.001, 1000);
}

}  // namespace qe
