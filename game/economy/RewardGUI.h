#pragma once
// The reward pop-up: a picture and an amount for everything the player is granted (coins,
// spins, a trail, a star, progress such as 2/5). One reward at a time: a request that finds the
// panel up retries every second of real time until it has closed, so rewards granted while the
// game is paused still show.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/time/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class RewardGUI : public qe::Component {
 public:
  qe::ObjRef award;  // authored, read by nothing
  qe::Ref<qe::Image> icon;
  qe::ObjRef countIcon;  // the coin marker beside the amount
  qe::Ref<qe::Text> count;
  qe::Ref<qe::Animator> ani;

  void Awake() override;
  void Update() override;

  void ShowAward(std::string countCoins, qe::SpriteRef icon, bool isCoins);
  qe::Routine c_ShowAward(std::string countCoins, qe::SpriteRef icon, bool isCoins);
  void Hide();
  bool Showing() const;
  static bool CurtainDown();

  // The pop-up of the menu scene; null when there is none.
  static RewardGUI* Find();

  static void Describe(qe::Reflect<RewardGUI> r);
};
