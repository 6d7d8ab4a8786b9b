/*
 * Exposes colour, alpha and the press flag to reflection, ranging alpha 0..1.
 */
#include "engine/ui/Graphic.h"

namespace qe {

void Graphic::Describe(Reflect<Graphic> r) {
  QE_FIELD(r, color);
  QE_FIELD(r, alpha).Range(0, 1);
  QE_FIELD(r, raycastTarget);
}

}  // namespace qe
