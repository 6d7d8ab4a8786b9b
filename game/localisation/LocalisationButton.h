#pragma once
// The label of the settings' language arrows: the code of the current language, every frame.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

class LocalisationButton : public qe::Component {
 public:
  qe::Ref<qe::Text> textField;

  void Awake() override;
  void Update() override;

  static void Describe(qe::Reflect<LocalisationButton> r);
};
