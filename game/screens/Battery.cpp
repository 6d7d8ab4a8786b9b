/*
 * Compares the target frame rate with 60 at each update; any other value shows the icon.
 */
#include "game/screens/Battery.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"

void Battery::Update() {
  if (qe::GameObject* icon = iconBattery.get()) icon->SetActive(qe::Platform::TargetFrameRate() != 60);
}

void Battery::Describe(qe::Reflect<Battery> r) { QE_FIELD(r, iconBattery); }
