// One line per component class of the rewards economy (after the screens: its screens are
// Menus).
#include "engine/core/Component.h"
#include "game/economy/AwardGUI.h"
#include "game/economy/AwardsMenu.h"
#include "game/economy/Coins.h"
#include "game/economy/ProgressRewards.h"
#include "game/economy/RewardGUI.h"
#include "game/economy/Trails.h"
#include "game/economy/WheelMenu.h"

// Ties each component class to the string it is looked up by. The RefreshAll helpers pass such
// strings to FindType, for example "Coins", "ShopMenu" and "TrailShop", and do nothing when no
// type comes back, so a string changed here but not there stops those refreshes without any error.
// The screens name Menu as a second type. The function must run before the first lookup of these
// names.
void RegisterEconomyTypes() {
  qe::Register<RewardGUI>("RewardGUI");
  qe::Register<AwardGUI>("AwardGUI");
  qe::Register<AwardsMenu, Menu>("AwardsMenu");
  qe::Register<AwardInMenu>("AwardInMenu");
  qe::Register<AwardsButton>("AwardsButton");
  qe::Register<BT_Award>("BT_Award");
  qe::Register<Coins>("Coins");
  qe::Register<FxUICoin>("FxUICoin");
  qe::Register<CoinsShopMenu, Menu>("CoinsShopMenu");
  qe::Register<ADSCoins>("ADSCoins");
  qe::Register<ButtonCoinsShop>("ButtonCoinsShop");
  qe::Register<WheelMenu, Menu>("WheelMenu");
  qe::Register<WheelField>("WheelField");
  qe::Register<ButtonWheel>("ButtonWheel");
  qe::Register<ShopMenu, Menu>("ShopMenu");
  qe::Register<NewAccessory>("NewAccessory");
  qe::Register<NewDiscount>("NewDiscount");
  qe::Register<NewPlate>("NewPlate");
  qe::Register<TrailShop>("TrailShop");
  qe::Register<ButtonTrails>("ButtonTrails");
  qe::Register<TrailAnimal>("TrailAnimal");
  qe::Register<ProgressSlot>("ProgressSlot");
  qe::Register<ProgressPlate>("ProgressPlate");
  qe::Register<ProgressAwardMenu, Menu>("ProgressAwardMenu");
}
