#pragma once
// Alpha and input for a whole subtree: the group's alpha multiplies every widget below it;
// with blocksRaycasts off (or fully transparent and not interactable) presses go through it to
// whatever lies beneath; with interactable off its buttons do not click.
#include "engine/core/Component.h"

namespace qe {

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  static void Describe(Reflect<CanvasGroup> r);
};

}  // namespace qe
