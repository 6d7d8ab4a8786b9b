#pragma once
// The progress track on the win screen: one slot per stage level, passed the first time that
// level is won; the strip slides one slot on and the slot's reward is offered beside the win
// screen's buttons (coins, a spin or the next trail; the first spin and first trail are free).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/time/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class ProgressSlot : public qe::Component {
 public:
  qe::ObjRef normalSlot, bigSlot, gift, coins, complete;
  int32_t numberOfSlot = 0;
  std::string overText;
  int32_t c = 0;

  void Awake() override;
  void OnEnable() override;
  void ShowAward();
  void SetSlotPassed();
  void SetSlot(std::string type);

  static void Describe(qe::Reflect<ProgressSlot> r);
};

class ProgressPlate : public qe::Component {
 public:
  std::vector<qe::Ref<ProgressSlot>> slots;
  qe::ObjRef plate;

  void OnEnable() override;
  void MoveToCurrentSlot();
  qe::Routine ActivateSlot();
  void ManualUpdatePlate(float x);
  void End() {}

  static constexpr float kSlotWidth = 35;

  static void Describe(qe::Reflect<ProgressPlate> r);
};

class ProgressAwardMenu : public Menu {
 public:
  enum class TypeGift : int32_t { Coins = 0, Trails = 1, Spin = 2, Empty = 3 };

  qe::Ref<qe::Image> iconAward;
  qe::ObjRef iconCoin, iconVideo, plateText;
  qe::Ref<qe::Text> countText;
  qe::ObjRef buttonCancel;
  TypeGift currentType = TypeGift::Empty;
  int32_t currentCount = 0;

  void Show() override;
  void Hide() override;
  void Update() override;
  void ProgressUpdate(TypeGift type, int32_t count);
  void BT_Click();
  void BT_Cancel();
  void GrabReward();

  static void Describe(qe::Reflect<ProgressAwardMenu> r);
};
