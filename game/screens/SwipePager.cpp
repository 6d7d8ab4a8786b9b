/*
 * Turns raw swipe events into strip movement and page turns. While the finger moves, the strip is
 * placed directly at the page's offset plus the drag. On release one of three event lists is
 * invoked, and whatever is bound there changes the page or re-centres it.
 */
#include "game/screens/SwipePager.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/time/Tween.h"

void SwipePager::OnEnable() {
  canSwipe = true;
  // A screen 1600 pixels wide with WW at 800 gives 2 pixels per unit. The guards keep WW from
  // being a zero divisor here and the result from being one in SwipeMove.
  coefScreen = float(qe::Screen::width()) / float(WW > 0 ? WW : 1);
  if (coefScreen <= 0) coefScreen = 1;
  move_ = qe::Input::SubscribeSwipe(qe::SwipePhase::Move, [this](const qe::Swipe& s) { SwipeMove(s); }, this);
  start_ = qe::Input::SubscribeSwipe(qe::SwipePhase::Start, [](const qe::Swipe&) {}, this);
  end_ = qe::Input::SubscribeSwipe(qe::SwipePhase::End, [this](const qe::Swipe& s) { SwipeEnd(s); }, this);
}

void SwipePager::OnDisable() {
  qe::Input::Unsubscribe(move_);
  qe::Input::Unsubscribe(start_);
  qe::Input::Unsubscribe(end_);
}

void SwipePager::SwipeMove(const qe::Swipe& s) {
  if (!canSwipeManual) return;
  const float a = s.start.x - s.position.x;  // > 0: the finger moved left
  // With a factor of 2, a finger going from x 600 to 400 gives a = 200 and d = -100. On page 1
  // with WW at 800 the base is -800, so the strip lands at -900.
  const float d = -a / coefScreen;
  if (d >= float(WW) || s.direction == qe::SwipeDirection::Other) return;
  const int32_t page = CurrentPage();
  const float base = -float(WW) * float(page);
  // Past either end the strip follows at half the drag, and springs back on release.
  const bool pastEnd = (page == 0 && a < 0) || (page == countOfStages && a > 0);
  const float x = pastEnd ? d / coefScreen * 0.5f + base : d + base;
  if (qe::GameObject* strip = menus.get()) {
    qe::Tweens::Kill(strip);  // the finger holds the strip: a page tween on its way lets go
    const qe::Vec2 p = strip->transform.localPosition();
    strip->transform.SetLocalPosition({x, p.y});
  }
  OnDrag();
}

void SwipePager::SwipeEnd(const qe::Swipe& s) {
  if (canSwipe && canSwipeManual) {
    // With WW at 800 the finger has to travel more than about 364 to turn the page.
    if (std::fabs(s.start.x - s.position.x) > float(WW) / 2.2f) {
      // Names cross over here: a finger moving left pulls in the page on the right.
      if (s.direction == qe::SwipeDirection::Left) BT_Right.Invoke();
      else if (s.direction == qe::SwipeDirection::Right) BT_Left.Invoke();
      else doTween.Invoke();
    } else {
      doTween.Invoke();
    }
    StartCoroutine(Canswipe());
  }
  OnSwipeEnded();
}

qe::Routine SwipePager::Canswipe() {
  canSwipe = false;
  co_await qe::WaitForSeconds(0.5);
  canSwipe = true;
}

void SwipePager::Describe(qe::Reflect<SwipePager> r) {
  QE_FIELD(r, canSwipe);
  QE_FIELD(r, canSwipeManual);
  QE_FIELD(r, coefScreen);
  QE_FIELD(r, WW).Range(1, 100000);
  QE_FIELD(r, countOfStages).Range(0, 1000);
  QE_FIELD(r, doTween);
  QE_FIELD(r, BT_Right);
  QE_FIELD(r, BT_Left);
  QE_FIELD(r, menus);
  QE_METHOD(r, BT_Return);
}
