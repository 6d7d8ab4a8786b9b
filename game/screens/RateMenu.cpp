/*
 * Runs the rating prompt and judges afterwards whether the player went to rate. Both buttons start
 * the closing animation, move the timer on and, in a running level, bring up the win screen;
 * a_Hide later takes the prompt down. OK also sets `goToRateIt`, which OnApplicationPause uses to
 * measure the time spent away.
 */
#include "game/screens/RateMenu.h"

#include "engine/store/PlayerPrefs.h"
#include "engine/time/DateText.h"
#include "engine/time/WallClock.h"
#include "game/level/Universe.h"
#include "game/progress/Progress.h"
#include "game/screens/DialogSteps.h"
#include "game/screens/MenuManager.h"
#include "game/screens/NavSupport.h"
#include "game/services/FirebaseManager.h"

namespace {
constexpr int64_t kRatedAfterMicros = 10'000'000;

// The level object is dereferenced right after this check, so it has to cover `Universe::instance`
// as well as the game manager's flag.
bool LevelRunning() {
  const GameManager* gm = GameManager::instance.get();
  return gm && gm->inLevel && Universe::instance;
}
}  // namespace

void RateMenu::Show() {
  Menu::Show();
  dialog::MoveIn();
  // Taps stay off until a_Hide, so the level does not react under the prompt or during its closing
  // animation.
  if (LevelRunning()) Universe::instance->canTap = false;
}

void RateMenu::a_Hide() {
  if (LevelRunning()) {
    Universe::instance->canTap = true;
    if (SoundManager* s = SoundManager::instance.get()) s->Pause(false);
  }
  Menu::Hide();
}

void RateMenu::BT_Ok() {
  dialog::StartClosing(*this);
  if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->Event("Rating", "ok", 1);
  dialog::Click();
  dialog::MoveOut();
  nav::CallByName("LinksManager", "RateIt");
  // OnApplicationPause reads this both on leaving and on return; BT_Close clears it.
  goToRateIt = true;
  Close();
}

void RateMenu::BT_Close() {
  if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->Event("Rating", "cancel", 1);
  ResetTimer();
  dialog::StartClosing(*this);
  dialog::Click();
  dialog::MoveOut();
  goToRateIt = false;
  Close();
}

void RateMenu::Close() {
  ResetTimer();
  if (LevelRunning()) Universe::instance->ShowWinMenu();
}

void RateMenu::ResetTimer() {
  // With the default 120, the stored time lies two minutes ahead. The cast widens before
  // multiplying, as 2148 s or more in microseconds would overflow int32_t.
  qe::PlayerPrefs::SetString("rateMenu_time",
                             qe::DateText::FormatTimeOfDay(qe::Clock::NowUnixMicros() + int64_t(secondsDealy) * 1'000'000));
}

void RateMenu::SendEmail() { nav::CallByName("LinksManager", "SendEmail"); }

void RateMenu::OnApplicationPause(bool paused) {
  if (paused) {
    // The moment of leaving goes through the preferences as text and is parsed back on return.
    qe::PlayerPrefs::SetString("rateTime", goToRateIt ? qe::DateText::FormatDateTime(qe::Clock::NowUnixMicros()) : "");
    return;
  }
  if (!goToRateIt) return;
  const std::string left = qe::PlayerPrefs::GetString("rateTime");
  if (left.empty()) return;
  if (const auto at = qe::DateText::ParseDateTime(left)) {
    // The comparison is strict: exactly 10 s away still counts as a quick look, 11 s as rated.
    if (qe::Clock::NowUnixMicros() - *at > kRatedAfterMicros) Progress::Rated(true);
    else if (GameManager* gm = GameManager::instance.get()) gm->rateLater = true;
  } else if (GameManager* gm = GameManager::instance.get()) {
    gm->rateLater = true;  // an unreadable moment: no prompt for the rest of this run
  }
  // Cleared once judged, so a later, unrelated return to the game is not measured again.
  goToRateIt = false;
}

void RateMenu::Describe(qe::Reflect<RateMenu> r) {
  QE_FIELD(r, description);
  QE_FIELD(r, minutesBeforeAutoShow);
  QE_FIELD(r, secondsDealy);
  QE_FIELD(r, goToRateIt);
  QE_METHOD(r, BT_Ok);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, Close);
  QE_METHOD(r, ResetTimer);
  QE_METHOD(r, SendEmail);
  QE_METHOD(r, a_Hide);
}
