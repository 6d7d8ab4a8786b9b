#pragma once
// A label that takes its text from the string table by `ID`: when it is enabled, or every
// frame with `onUpdate`, so per-frame labels follow a language change at once.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

class LocalisedText : public qe::Component {
 public:
  std::string ID;
  qe::Ref<qe::Text> textField;
  bool onUpdate = false;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  // Font and text from the table now.
  void Refresh();

  static void Describe(qe::Reflect<LocalisedText> r);
};
