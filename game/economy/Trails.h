#pragma once
// The skin shop (the next trail by coins, by five advertisements, or cheaper after a drawn
// discount), the new-trail panel every unlock goes through, the discount plate, the trail items
// that pick the trail in use, the button that opens the shop, and the trail on each animal.
#include <cstdint>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class ShopMenu : public Menu {
 public:
  qe::ObjRef buttons, unlockAllText, unlockRandom, discount;
  qe::Ref<qe::Text> discountText;
  qe::ObjRef price;
  qe::Ref<qe::Text> priceText;
  qe::ObjRef priceOld;
  qe::Ref<qe::Text> priceOldText;
  qe::ObjRef priceNew;
  qe::Ref<qe::Text> priceNewText;
  qe::Ref<qe::Text> unlockAdsText, getDiscountText;
  qe::Ref<qe::Image> nextIcon;  // the preview's picture of the next trail
  float _price = 0;
  float _newPrice = 0;
  qe::ObjRef discountPlate, newItemPrice;
  int32_t _trails = 0;
  qe::ObjRef unlockButton, discountButton, adsButton;  // declared with the screen, read by nothing

  void Show() override;
  void OnEnable() override { ManualUpdate(); }
  void ManualUpdate();
  void BT_Close();
  void BT_Unlock();
  void BT_UnlockAds();
  void BT_Discount();
  void UnlockSkin();
  void GetDiscount();

  // The discounted price, single precision as the shop computes it.
  static float Discounted(float price, float percent) { return price - percent * price / 100; }

  static void Describe(qe::Reflect<ShopMenu> r);
};

class NewAccessory : public qe::Component {
 public:
  qe::Ref<qe::Image> icon;
  int32_t currSkin = 0;

  // Opening the panel is the unlock: authored inactive, or every start would unlock a trail.
  void OnEnable() override;
  void BT_Use();
  void BT_Cancel();

  static void Describe(qe::Reflect<NewAccessory> r);
};

class NewDiscount : public qe::Component {
 public:
  qe::Ref<qe::Text> discountText;

  // Opening the plate draws the discount: authored inactive too.
  void OnEnable() override;
  float GetDiscount();
  void BT_Close();

  // The discount of r in [0, 100] by the table's bands.
  static float DiscountFor(float r);

  static void Describe(qe::Reflect<NewDiscount> r);
};

class NewPlate : public qe::Component {
 public:
  int32_t stage = 1, level = 1;
  void OnEnable() override;
  static void Describe(qe::Reflect<NewPlate> r);
};

class TrailShop : public qe::Component {
 public:
  qe::Ref<qe::Button> selfButton;
  int32_t costumeNumber = 0;
  qe::Ref<qe::Image> icon;
  qe::ObjRef locker, newItem, currentItem;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void ManualUpdate();
  void BT_Click();

  static void Describe(qe::Reflect<TrailShop> r);
};

class ButtonTrails : public qe::Component {
 public:
  qe::ObjRef newItem;
  qe::Ref<qe::Animator> ani;

  void Awake() override;
  void OnEnable() override { ManualUpdate(); }
  void ManualUpdate();
  void BT_Click();
  void Animate();

  static void Describe(qe::Reflect<ButtonTrails> r);
};

class TrailAnimal : public qe::Component {
 public:
  std::vector<qe::ObjRef> trails;  // entry i: the effect of trail i (0 unused)

  void Awake() override { ManualUpdate(); }
  void ManualUpdate();

  static void Describe(qe::Reflect<TrailAnimal> r);
};
