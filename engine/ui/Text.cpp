/*
 * Exposes the label's fields to reflection, with font sizes ranged 1..1000 and alignment as one of
 * nine values, 0..8.
 */
#include "engine/ui/Text.h"

namespace qe {

void Text::Describe(Reflect<Text> r) {
  QE_FIELD(r, text);
  QE_FIELD(r, font);
  QE_FIELD(r, fontStyle).Range(0, 3);
  QE_FIELD(r, fontSize).Range(1, 1000);
  QE_FIELD(r, alignment).Range(0, 8);
  QE_FIELD(r, wrap);
  QE_FIELD(r, bestFit);
  QE_FIELD(r, minSize).Range(1, 1000);
  QE_FIELD(r, maxSize).Range(1, 1000);
  QE_FIELD(r, lineSpacing).Range(0, 100);
}

}  // namespace qe
