#pragma once
// The stage selection: a strip of pages, one stage plate each, turned with the arrows, the page
// dots or a swipe. A plate's play button leads to the level selection with the stage's music.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "game/screens/Menu.h"

class StageMenu : public Menu {
 public:
  qe::ObjRef stageMenu;  // the strip holding every page
  qe::ObjRef leftButton, rightButton;
  std::vector<qe::ObjRef> toggles;  // one page dot (BToggle) per page
  std::vector<qe::ObjRef> stages;   // the plates (BStage), stage 1 first
  float coef = 1, time = 1;         // a page tween lasts coef x time seconds
  int32_t curToggle = 0;
  int32_t WW = 800;
  int32_t countOfStages = 0;  // the highest page index, from the game manager

  void Awake() override;
  void Start() override;
  void Show() override;

  void CheckToggles();
  void DoTween();
  void BT_Toggle(int32_t toggle);
  void BT_Left();
  void BT_Right();
  void MoveLeft();
  void MoveRight();
  void BT_Return() { DoTween(); }
  void BT_Stage(int32_t stage);
  void BT_Home();
  void sh_BT_Home();
  void BT_Facebook();
  void BT_Twitter();

  static void Describe(qe::Reflect<StageMenu> r);
};
