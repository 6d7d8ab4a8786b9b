#pragma once
// The awards screen (one tile per achievement), the badge on the awards button, and the switch
// between the sign-in button and the awards button.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class AwardsMenu : public Menu {
 public:
  // The local board: where the platform has no leaderboard view, the screen shows the stars.
  qe::Ref<qe::Text> bestScore;

  void Show() override;
  void BT_Close();
  void ManualUpdate();

  static void Describe(qe::Reflect<AwardsMenu> r);
};

// One tile; its achievement number comes from the digits of its object's name.
class AwardInMenu : public qe::Component {
 public:
  qe::Ref<qe::Text> name, description;
  qe::Ref<qe::Image> awardIcon, awardIcon_Lock, icon_colour;
  float active_r = 1, active_g = 1, active_b = 1, active_a = 1;
  float inactive_r = 0.5f, inactive_g = 0.5f, inactive_b = 0.5f, inactive_a = 1;
  int32_t numberOfLevel = 0;

  void Awake() override;
  void OnEnable() override;

  static void Describe(qe::Reflect<AwardInMenu> r);
};

class AwardsButton : public qe::Component {
 public:
  qe::ObjRef signIn, awards;
  void Update() override;
  static void Describe(qe::Reflect<AwardsButton> r);
};

class BT_Award : public qe::Component {
 public:
  qe::ObjRef newItem;
  void Update() override;
  static void Describe(qe::Reflect<BT_Award> r);
};
