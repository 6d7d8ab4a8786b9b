#pragma once
// The settings screen: sound toggle, language arrows, achievements, credits and the way to
// erase all progress.
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class SoundButton;

class SettingsMenu : public Menu {
 public:
  qe::Ref<SoundButton> soundButton;
  qe::ObjRef policyButton;
  qe::Ref<qe::Text> Headline;

  void Awake() override;
  void Show() override;
  void ManualUpdate();
  void BT_Close();
  void BT_Credits();
  void BT_NextLangugage();
  void BT_PrevLangugage();
  void BT_Awards();
  // Opens the erase-progress confirmation.
  void BT_AskClear();

  static void Describe(qe::Reflect<SettingsMenu> r);
};
