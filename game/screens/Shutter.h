#pragma once
// The full-screen curtain every scene change and large change of screens happens behind:
// Show fades it in and calls back once the screen is covered, Hide fades it out. Real time
// throughout, so it works while the game is paused.
#include <functional>

#include "engine/core/Component.h"
#include "engine/time/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

class Shutter : public qe::Component {
 public:
  qe::Ref<qe::CanvasGroup> screenFade;
  bool startStateIsHidden = false;
  float timeToShow = 0.5f;
  float timeToHide = 0.5f;
  qe::ObjRef logo;       // carries the "Loading" text
  qe::ObjRef textField;  // shown and hidden with the logo
  bool isShowLogo = false;
  qe::Ref<qe::Image> bg;
  qe::ObjRef loading;

  void Awake() override;

  // Closes the curtain, then calls `onCompletedCB` (may be empty).
  void Show(std::function<void()> onCompletedCB = {}, float delay = 0);
  // Calls `beforeComplete` at once, then opens the curtain.
  void Hide(float delay = 0, std::function<void()> beforeComplete = {}, float delayBeforeStart = 0);

  qe::Routine HideAfter(float delay, float duration);

  static void Describe(qe::Reflect<Shutter> r);

 private:
  void FadeOut(float duration, float startDelay);
  // Scene bindings: close or open with no callback.
  void ShowShutter() { Show(); }
  void HideShutter() { Hide(); }
};
