#pragma once
// The rating prompt after a three-star win: OK leaves for the store page; on return, a player
// who stayed away more than 10 s counts as having rated, a quick look only silences the prompt
// for this run. Cancel postpones it by `secondsDealy`.
#include <cstdint>

#include "engine/ui/Text.h"
#include "game/screens/Menu.h"

class RateMenu : public Menu {
 public:
  qe::Ref<qe::Text> description;
  int32_t minutesBeforeAutoShow = 0;
  int32_t secondsDealy = 120;
  bool goToRateIt = false;

  void Show() override;
  void BT_Ok();
  void BT_Close();
  void Close();
  void ResetTimer();
  void SendEmail();
  void OnApplicationPause(bool paused) override;
  // The closing animation's end cue.
  void a_Hide();

  static void Describe(qe::Reflect<RateMenu> r);
};
