#pragma once
// The coin balance on screen: counters, the flying-coin effect, the coin shop and its
// rewarded-advertisement rows, and the helpers every coin change goes through.
#include <cstdint>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

namespace economy {
// "#,#" in the invariant culture: 1500 is "1,500", and 0 is "" (callers show "0" themselves).
std::string FormatCoins(int64_t value);
// Coins += delta, held inside the 32-bit range instead of wrapping round.
void AddCoins(int64_t delta);
// Every coin counter, skin shop and coin-shop row that exists shows the stored state again.
void RefreshCoins();
void RefreshShops();
// Reports that `screen` was opened, from the first screen of the win, level, stage screens (and,
// with `fromShops`, the wheel and the trail shop) that is up; nothing when none is.
void ReportVisitFrom(const char* screen, bool fromShops = false);
}  // namespace economy

class Coins : public qe::Component {
 public:
  qe::Ref<qe::Text> coins;
  qe::Ref<qe::Animator> animator;

  void OnEnable() override;
  void ManualUpdate();
  void Blink();

  static void Describe(qe::Reflect<Coins> r);
};

class FxUICoin : public qe::Component {
 public:
  qe::ObjRef ani;
  bool isBig = false;

  void Big() { isBig = true; }
  void End();

  static void Describe(qe::Reflect<FxUICoin> r);
};

class CoinsShopMenu : public Menu {
 public:
  qe::ObjRef ads;

  void Show() override;
  void BT_Close();

  static void Describe(qe::Reflect<CoinsShopMenu> r);
};

class ADSCoins : public qe::Component {
 public:
  int32_t id = 0;
  qe::Ref<qe::Text> price, value;
  qe::Ref<qe::Image> icon;

  void OnEnable() override { ManualUpdate(); }
  void ManualUpdate();
  void BT_Buy();

  static void Describe(qe::Reflect<ADSCoins> r);
};

// Opens the coin shop from any screen (the "+" beside a counter).
class ButtonCoinsShop : public qe::Component {
 public:
  void BT_Click();
  static void Describe(qe::Reflect<ButtonCoinsShop> r);
};
