#pragma once
// One level button of the level selection: its number (from the digits of its object's name),
// open or locked, and the stars earned, read from the stored progress of the current stage.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Button.h"

class LevelButton : public qe::Component {
 public:
  int32_t numberOfLevel = 0;
  std::string overText;
  qe::Ref<qe::Button> button;
  qe::ObjRef levelText;
  qe::ObjRef plateStars;
  qe::ObjRef star1, star2, star3;
  qe::ObjRef star2onScene, star3onScene;
  qe::ObjRef locker;

  void Awake() override;
  void ManualUpdate();
  void BT_StartLevel();
  void t_StartLevel();

  static void Describe(qe::Reflect<LevelButton> r);

 private:
  void ReadNumber();
  bool read_ = false;
  bool numbered_ = false;
};
