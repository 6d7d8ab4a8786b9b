#pragma once
// The overlay over a running level: the item and countdown icons that the level's objects and
// controller switch, the countdown text, the skip offer, and the pause, restart, menu and skip
// buttons.
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class Universe;

class GameMenu : public Menu {
 public:
  qe::ObjRef item;
  qe::ObjRef itemCollected;
  qe::ObjRef timer;
  qe::Ref<qe::Text> timerText;
  qe::SpriteRef stage1, stage2, stage3, stage4, stage5, stage6, stage7;
  qe::Ref<qe::Image> sr_item;
  qe::Ref<qe::Image> sr_shadow;
  qe::ObjRef skipButton;
  qe::ObjRef skipText;

  void Show() override;
  void OnRepaint() override;
  void BT_Pause();
  void BT_Restart();
  void BT_Menu();
  void BT_Skipp();
  // Leaves the level behind the shutter: the level list, or the main menu after a daily puzzle.
  void Exit();
  void sh_BT_Exit();

  // The item picture of a stage (1 to 7), null for any other number.
  const qe::SpriteRef* StageSprite(int stage) const;
  bool TimerShown() const;

  // What leaving a level shows: the top bar and the level list for a stage level; the main menu,
  // its backdrop and music after a daily puzzle.
  static void LeaveLevelScreens();

  static void Describe(qe::Reflect<GameMenu> r);

 private:
  void ShowSkip();
  qe::Ref<Universe> warmedFor_;
  bool leaving_ = false;  // Restart or Menu was taken; the curtain is closing
};
