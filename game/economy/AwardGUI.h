#pragma once
// The award pop-up: an achievement just completed, with its title and text. Asking for it
// lights the awards button's "new" badge. One award at a time, like the reward pop-up.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/time/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class AwardGUI : public qe::Component {
 public:
  qe::ObjRef award;  // authored, read by nothing
  qe::Ref<qe::Image> icon;
  qe::Ref<qe::Text> awardName;
  qe::Ref<qe::Text> awardDescription;
  qe::Ref<qe::Animator> ani;

  void Awake() override;
  void Update() override;

  void ShowAward(std::string name, std::string description, qe::SpriteRef icon);
  qe::Routine c_ShowAward(std::string name, std::string description, qe::SpriteRef icon);
  void Hide();
  bool Showing() const;
  static bool CurtainDown();

  static AwardGUI* Find();

  static void Describe(qe::Reflect<AwardGUI> r);
};
