#pragma once
// The pause screen: freezes the level (time scale 0, sounds held, taps ignored) and offers
// resume, restart and back to the list, with the level's label and the sound toggle.
#include "engine/ui/Text.h"
#include "game/audio/SoundButton.h"
#include "game/screens/Menu.h"

class PauseMenu : public Menu {
 public:
  qe::Ref<qe::Text> level;
  qe::Ref<SoundButton> soundButton;

  void Show() override;
  void Hide() override;
  void ManualUpdate();
  void BT_UnPause();
  void BT_Restart();
  void BT_Levels();
  void sh_BT_Exit();

  static void Describe(qe::Reflect<PauseMenu> r);

 private:
  bool leaving_ = false;  // Restart or Levels was taken
  // Goes once the closing curtain covers the screen (the restart does not hide it itself).
  void HideBehindShutter();
};
