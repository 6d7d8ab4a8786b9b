#pragma once
// One stage plate: the stage's title and picture and its play button. The stage number comes
// from the digits of the plate's object name. Every stage is open.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class BStage : public qe::Component {
 public:
  int32_t numberOfLevel = 0;  // the stage, 1-based
  std::string overText;
  qe::Ref<qe::Text> Header;
  qe::Ref<qe::Image> iconOfStage;
  qe::ObjRef locker, plateStars, buttonShop;
  qe::Ref<qe::Button> buttonPlay;

  void Awake() override;
  void OnEnable() override;
  void ManualUpdate();
  void BT_Stage();

  static void Describe(qe::Reflect<BStage> r);

 private:
  bool numbered_ = false;
};
