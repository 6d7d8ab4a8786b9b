#pragma once
// The level selection of the current stage: numbered buttons over pages, turned with the
// arrows, the page dots or a swipe; back to the stage selection, and the cartoon.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/time/Routine.h"
#include "game/screens/Menu.h"

class LevelsMenu : public Menu {
 public:
  qe::ObjRef levelsMenu;           // the strip of pages
  std::vector<qe::ObjRef> levels;  // every LevelButton
  std::vector<qe::ObjRef> toggles;  // page dots (BToggle), page 0 first
  float coef = 1, time = 1;
  int32_t curToggle = 0;  // kept across stages
  int32_t WW = 1000;
  int32_t countOfStages = 0;  // the number of pages
  bool canClickButton = true;
  std::string cartoonScene;  // what plays behind the cartoon button

  void Show() override;
  void OnEnable() override;

  void DoTween();
  void BT_Toggle(int32_t toggle);
  void BT_Left();
  void BT_Right();
  void BT_Return() { DoTween(); }
  void BT_Back();
  void sh_BT_Back();
  void BT_Cartoon();
  void t_StartCartoon();
  qe::Routine CanClickButton();
  // The pager holds the level buttons while a drag is under way (a button clicks on the
  // release, before the swipe ends), so a swipe that ends on a button starts no level.
  void HoldButtons() { dragHold_ = true; }
  void ReleaseButtons() { dragHold_ = false; }
  bool levelButtonsClick() const { return canClickButton && !dragHold_; }

  static void Describe(qe::Reflect<LevelsMenu> r);

 private:
  void MarkPage();
  qe::RoutineId release_;
  bool dragHold_ = false;
};
