/*
 * Exposes the picture's fields to reflection; the ranges of type and fillMethod match their
 * enumerators.
 */
#include "engine/ui/Image.h"

namespace qe {

void Image::Describe(Reflect<Image> r) {
  QE_FIELD(r, sprite);
  QE_FIELD(r, type).Range(0, 1);
  QE_FIELD(r, fillMethod).Range(0, 2);
  QE_FIELD(r, fillAmount).Range(0, 1);
  QE_FIELD(r, fillOrigin).Range(0, 3);
  QE_FIELD(r, fillClockwise);
  QE_FIELD(r, preserveAspect);
}

}  // namespace qe
