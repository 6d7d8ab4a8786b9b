#pragma once
// The base of every screen: shown and hidden by turning its object on and off. Other code asks
// `onScene` to know which screens are up.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"

class Menu : public qe::Component {
 public:
  bool onScene = false;
  qe::Ref<qe::Animator> ani;

  void Awake() override;
  virtual void Show();
  virtual void Hide();
  // End cue of a closing animation: the plain hide, whatever the screen adds to Hide.
  void a_Hide() { Menu::Hide(); }

  static void Describe(qe::Reflect<Menu> r);
};
