/*
 * Exposes the group's four fields to reflection, with a range of 0..1 on alpha.
 */
#include "engine/ui/CanvasGroup.h"

namespace qe {

void CanvasGroup::Describe(Reflect<CanvasGroup> r) {
  QE_FIELD(r, alpha).Range(0, 1);
  QE_FIELD(r, interactable);
  QE_FIELD(r, blocksRaycasts);
  QE_FIELD(r, ignoreParentGroups);
}

}  // namespace qe
