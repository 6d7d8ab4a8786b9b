#pragma once
// One step of an in-level tutorial: its hint shows while the tutorial is at its step (after
// `delay` frames) and a tap on its object hands the tutorial to the next step.
#include <cstdint>

#include "engine/core/Component.h"

class Tutorial : public qe::Component {
 public:
  bool isActive = false;
  qe::ObjRef tutorial;
  int32_t quie = 0;
  int32_t delay = 0;

  void Update() override;
  void OnMouseDown() override;

  static void Describe(qe::Reflect<Tutorial> r);
};
