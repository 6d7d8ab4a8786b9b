// The game manager's rewarded-advertisement gifts of the economy: each pays its reward or hands
// it to the screen that owns it. A screen the menu scene does not hold is skipped by name.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/economy/Coins.h"
#include "game/economy/RewardGUI.h"
#include "game/progress/Progress.h"
#include "game/screens/MenuManager.h"
#include "game/services/FirebaseManager.h"

namespace {

// The field picks the screen, while the screen text serves only the log. SendMessage reports
// whether a handler took the call, so a missing screen and a screen without that method end in the
// same warning.
void CallScreen(qe::Ref<Menu> MenuManager::*field, const char* screen, const char* method) {
  MenuManager* mm = MenuManager::instance.get();
  Menu* m = mm ? (mm->*field).get() : nullptr;
  if (!m || !m->gameObject()->SendMessage(method, {}, false))
    qe::Log::Warn(std::string("GameManager: no ") + screen + " in the menu scene; " + method + " skipped");
}

void ShowReward(const std::string& amount, const qe::SpriteRef& icon, bool isCoins) {
  if (RewardGUI* popup = RewardGUI::Find()) popup->ShowAward(amount, icon, isCoins);
}

}  // namespace

void GameManager::AdsSpin() { CallScreen(&MenuManager::wheelMenu, "WheelMenu", "Rotate"); }
// This and the next two gifts send the same message; what is granted is decided by the award
// screen, not by which of them was called.
void GameManager::AdsGrabRewardCoins() { CallScreen(&MenuManager::proressAwardMenu, "ProgressAwardMenu", "GrabReward"); }
void GameManager::AdsGrabRewardTrail() { CallScreen(&MenuManager::proressAwardMenu, "ProgressAwardMenu", "GrabReward"); }
void GameManager::AdsGrabRewardSpin() { CallScreen(&MenuManager::proressAwardMenu, "ProgressAwardMenu", "GrabReward"); }
void GameManager::AdsDiscount() { CallScreen(&MenuManager::trailMenu, "ShopMenu", "GetDiscount"); }

void GameManager::AdsCoins(int32_t id) {
  // Rows come from authored data, so the index is checked before anything is paid. The same value
  // then goes to the balance, the pop-up and analytics.
  auto pay = [&](size_t row) {
    if (row >= adsCoins.size()) {
      qe::Log::Warn("GameManager: the coin shop has no row " + std::to_string(row) + "; nothing paid");
      return;
    }
    const int32_t value = adsCoins[row].value;
    economy::AddCoins(value);
    ShowReward(economy::FormatCoins(value), adsCoins[row].icon, true);
    if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->EarnCoins(value, "CoinsShop", "ads_coins_" + std::to_string(row));
  };
  // Row 0 pays on every view, whereas row 1 below takes three. Any other id pays nothing and only
  // refreshes the coin display.
  if (id == 0) pay(0);
  if (id == 1) {
    const int32_t views = Progress::RewardedAds1Count() + 1;
    Progress::RewardedAds1Count(views);
    // From a stored count of 0, the first two views show 1/3 and 2/3; the third puts the count
    // back to 0 and pays row 1, so the next round starts afresh.
    if (views == 3) {
      Progress::RewardedAds1Count(0);
      pay(1);
    } else if (adsCoins.size() > 1) {
      ShowReward(std::to_string(views) + "/3", adsCoins[1].icon, false);
    }
  }
  economy::RefreshCoins();
}

void GameManager::AdsSkin(int32_t id) {
  if (id == 1) {
    // The count of views starts over once the unlock is asked for. The id 0 branch only reads it,
    // to show progress such as 2/5.
    Progress::AdsCount(0);
    CallScreen(&MenuManager::trailMenu, "ShopMenu", "UnlockSkin");
  } else if (id == 0) {
    // Guarded: a late view after the last trail has no next trail to picture.
    const int32_t next = Progress::PreviewNextSkin("trail");
    // A negative or too large index falls back to the general trail picture, and the sign is
    // tested before the cast to size_t.
    const qe::SpriteRef icon = next >= 0 && size_t(next) < trails.size() ? trails[size_t(next)].icon : trail;
    ShowReward(std::to_string(Progress::AdsCount()) + "/5", icon, false);
  }
  economy::RefreshShops();
}
