#pragma once
// A sign placed in a level: a tap on its collider opens the information dialog with its
// localised text, over the level.
#include <string>

#include "engine/core/Component.h"

class HintSign : public qe::Component {
 public:
  std::string textKey;

  void OnMouseDown() override;
  static void Describe(qe::Reflect<HintSign> r);
};
