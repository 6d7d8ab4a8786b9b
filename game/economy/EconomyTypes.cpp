// One line per component class of the rewards economy (after the screens: the awards screen is
// a Menu).
#include "engine/core/Component.h"
#include "game/economy/AwardGUI.h"
#include "game/economy/AwardsMenu.h"
#include "game/economy/RewardGUI.h"

void RegisterEconomyTypes() {
  qe::Register<RewardGUI>("RewardGUI");
  qe::Register<AwardGUI>("AwardGUI");
  qe::Register<AwardsMenu, Menu>("AwardsMenu");
  qe::Register<AwardInMenu>("AwardInMenu");
  qe::Register<AwardsButton>("AwardsButton");
  qe::Register<BT_Award>("BT_Award");
}
