#pragma once
// The screen over a won, skipped or solved level. The level controller prepares its stars
// before showing it (star1 for the win, star2 for the item, star3 for the countdown); the
// entrance animation reveals and stores them one by one, offers the missing ones for a rewarded
// advertisement, and finally shows the ways on: next level, replay, back to the list.
#include <cstdint>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/time/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/screens/Confetti.h"
#include "game/screens/Menu.h"

class WinMenu : public Menu {
 public:
  // The item star is stored as "star3" and the timer star as "star2".
  qe::ObjRef star1, star2, star3;
  qe::ObjRef star1OnScene, star2OnScene, star3OnScene;
  int32_t countOfStars = 0;
  // [0] a missing completion star, [1] a missing timer star, [2] a missing item star.
  std::vector<qe::ObjRef> oneMoreStarMenu;
  int32_t rewardedStar = 0;  // 0 completion, 1 item, 2 timer
  qe::Ref<qe::Text> completeText;
  qe::SpriteRef stage1, stage2, stage3, stage4, stage5, stage6, stage7;
  qe::Ref<qe::Image> sr_item;
  qe::ObjRef progressPlate;
  bool noProgress = false;
  qe::ObjRef buttons;
  qe::ObjRef goldShower;
  qe::Ref<Confetti> confetti;
  qe::ObjRef plateLevel, platePuzzle;

  void Show() override;

  // Cues of the entrance animation, in this order.
  void PlayStar1();
  void PlayStar2();
  void PlayStar3();
  void ShowRewarded();
  void GoldShower();
  void LastAnimation();

  void BT_OneMoreStar(int32_t i);
  void AddStar();
  void BT_NextLevel();
  void BT_Restart();
  void BT_ExitLevel();
  void NextLevel();
  void Restart();
  void Exit();
  void sh_BT_Exit();
  void sh_BT_LevelsMenuEnd();
  void sh_BT_LevelsMenu();
  // After the last level of the last stage: the final screen instead of the next stage.
  void sh_ShowFinal();
  void RemoveConfetti();
  void BT_ios();
  void BT_android();

  qe::Routine c_CheckAwards();
  qe::Routine c_LastAnimation();

  static void Describe(qe::Reflect<WinMenu> r);

 private:
  bool IsPuzzle() const;
  // The finished level (or puzzle) to the analytics managers; a puzzle is marked solved.
  void StartAwardCheck();
  void CloseShutterThen(void (WinMenu::*step)());
};
