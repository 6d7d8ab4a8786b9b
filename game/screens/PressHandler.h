#pragma once
// Runs OnPress the moment the pointer goes down on its widget, not on release.
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/ui/Graphic.h"

class PressHandler : public qe::Component, public qe::PointerHandler {
 public:
  qe::EventList OnPress;
  void OnPointerDown(qe::Vec2) override { OnPress.Invoke(); }
  static void Describe(qe::Reflect<PressHandler> r) { QE_FIELD(r, OnPress); }
};
