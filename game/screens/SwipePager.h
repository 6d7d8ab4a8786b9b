#pragma once
// A horizontal pager: the strip `menus` follows the finger from the current page, and a swipe
// that ends far enough left or right turns the page; anything else snaps back. Subscribed to
// swipes only while enabled. The stage and the level selections each have one.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/time/Routine.h"

class SwipePager : public qe::Component {
 public:
  bool canSwipe = true;         // cleared for 0.5 s after each swipe end
  bool canSwipeManual = true;   // master switch, set in the scene
  float coefScreen = 1;         // screen pixels per design unit
  int32_t WW = 800;             // page width, from the screen
  int32_t countOfStages = 0;    // highest page index, from the screen
  qe::EventList doTween;        // re-centre on the current page
  qe::EventList BT_Right;       // one page forward
  qe::EventList BT_Left;        // one page back
  qe::ObjRef menus;             // the strip the finger drags

  void OnEnable() override;
  void OnDisable() override;
  void BT_Return() { doTween.Invoke(); }
  qe::Routine Canswipe();

  static void Describe(qe::Reflect<SwipePager> r);

 protected:
  virtual int32_t CurrentPage() const { return 0; }
  // A drag the strip follows is under way (the level selection holds its buttons then).
  virtual void OnDrag() {}
  virtual void OnSwipeEnded() {}

 private:
  void SwipeMove(const qe::Swipe& s);
  void SwipeEnd(const qe::Swipe& s);
  qe::SwipeSubscription move_, start_, end_;
};
