/*
 * Exposes the anchors, pivot, position and size to reflection without any ranges.
 */
#include "engine/ui/RectTransform.h"

namespace qe {

void RectTransform::Describe(Reflect<RectTransform> r) {
  QE_FIELD(r, anchorMin);
  QE_FIELD(r, anchorMax);
  QE_FIELD(r, pivot);
  QE_FIELD(r, anchoredPosition);
  QE_FIELD(r, sizeDelta);
}

}  // namespace qe
