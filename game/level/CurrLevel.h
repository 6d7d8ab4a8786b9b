#pragma once
// A label with the current stage and level numbers.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

class CurrLevel : public qe::Component {
 public:
  qe::Ref<qe::Text> text;

  void Update() override;
  static void Describe(qe::Reflect<CurrLevel> r) { QE_FIELD(r, text); }
};
