#pragma once
// The wheel of fortune: ten fields, a weighted draw before each turn, a four-second turn that
// sometimes overshoots and corrects, prizes through the reward pop-up, an idle rotation between
// turns. Turns cost a stored spin or coins, or are free every five hours, or come from an
// advertisement.
#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class WheelMenu : public Menu {
 public:
  qe::ObjRef wheel;
  float angleField = 36;
  qe::ObjRef locker;
  qe::Ref<qe::Animator> selector;
  qe::ObjRef spinIcon, coinIcon;
  qe::Ref<qe::Text> spinText, timerText;
  qe::ObjRef buttonClose;
  qe::Ref<qe::Button> freeSpin, adsSpin;
  qe::ObjRef newItemCollected, newItemFree;
  float neededRotation = 0;
  float currentRotation = 0;
  int32_t variant = 0;
  int32_t currentSlot = 0;
  // Declared with the screen, read by nothing: the sounds play by name.
  std::string spin, spinFinish, spinReward, coinSpin;

  void Show() override;
  void OnDisable() override;
  void OnRepaint() override;
  void ManualUpdate();
  void BT_Rotate();
  void BT_RotateFreeSpin();
  void BT_RotateAds();
  void Rotate();
  void End();
  void ActivateButtons();
  void StartAnimation();
  float WhoIsNext();
  int32_t GetSlot(int32_t n);
  void BT_Close();

  // The draw identity of r in [0, 100] by the table's single-precision bands.
  static int32_t IdentityFor(float r);
  // The free-turn wait left, "05:00:00"; "" when it is over.
  static std::string WaitText();

  static void Describe(qe::Reflect<WheelMenu> r);

 private:
  void Labels();
};

class WheelField : public qe::Component {
 public:
  qe::Ref<qe::Image> icon;
  qe::Ref<qe::Text> text;
  int32_t numberOfLevel = 0;

  void Awake() override;
  void Start() override;

  static void Describe(qe::Reflect<WheelField> r);
};

class ButtonWheel : public qe::Component {
 public:
  qe::ObjRef newItem;

  void OnEnable() override { ManualUpdate(); }
  void ManualUpdate();
  void BT_Click();

  static void Describe(qe::Reflect<ButtonWheel> r);
};
