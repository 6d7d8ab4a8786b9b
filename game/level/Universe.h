#pragma once
// The level controller: one per level or daily-puzzle scene. Level objects and animals only set
// its public flags; once per frame it turns them into the win screen or a restart. It also
// starts the level (shutter, time scale, camera) and runs the countdown behind the timer star.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/time/Routine.h"

class Universe : public qe::Component {
 public:
  enum class World : int32_t { Forest = 0, Wild_West = 1, Pirates = 2, Vikings = 3, Transilvania = 4 };

  static qe::Ref<Universe> instance;

  bool isWin = false;
  bool isLose = false;
  bool itemCollected = false;
  int32_t currTimer = 1;
  bool stateDone = false;
  bool canTap = false;
  bool firstTap = false;
  int32_t tutorialQue = 0;
  World currWorld = World::Forest;
  qe::Ref<qe::Camera> mainCamera;
  // Authored, read by nothing.
  bool isWildWest = false;
  bool preWin = false;
  qe::ObjRef rateMenu;

  void Awake() override;
  void Start() override;
  void Update() override;

  int32_t GetWorldInt() const;
  void StartTimer();
  qe::Routine TimerTick();
  void ShowAuto();
  void ShowWinMenu();
  void HideShutter();
  void Restart();

  static void Describe(qe::Reflect<Universe> r);

 private:
  bool registered_ = false;
};
