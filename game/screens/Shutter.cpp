/*
 * Drives a full-screen curtain by fading the alpha of one canvas group, with the object active
 * only while the curtain is in use. Show activates the object, fades to 1 and then runs the
 * caller's callback; Hide fades to 0 and deactivates the object at the end. Every path copes with
 * a missing canvas group, so callers waiting on the curtain still get their turn.
 */
#include "game/screens/Shutter.h"

#include "engine/core/GameObject.h"
#include "engine/time/Tween.h"
#include "engine/ui/Text.h"

void Shutter::Awake() {
  if (!screenFade) screenFade = GetComponent<qe::CanvasGroup>();
  // Closed at start: the menu scene comes up covered and the main menu opens it.
  if (qe::CanvasGroup* g = screenFade.get()) g->alpha = startStateIsHidden ? 0.0f : 1.0f;
}

void Shutter::Show(std::function<void()> onCompletedCB, float delay) {
  // The logo gates this whole block: without one, the text field and the background colour stay as
  // the scene left them.
  if (qe::GameObject* l = logo.get()) {
    l->SetActive(isShowLogo);
    if (qe::GameObject* t = textField.get()) t->SetActive(isShowLogo);
    if (isShowLogo)
      if (qe::Text* label = l->GetComponentInChildren<qe::Text>(true)) label->text = "Loading";
    if (qe::Image* b = bg.get()) b->color = isShowLogo ? qe::Color::White() : qe::Color::Black();
  }
  gameObject()->SetActive(true);
  qe::CanvasGroup* g = screenFade.get();
  // With nothing to fade, the callback runs at once; dropping it would leave the caller's change
  // of screens undone.
  if (!g) {
    if (onCompletedCB) onCompletedCB();
    return;
  }
  g->alpha = 0;
  auto tween = qe::Tweens::Fade(g, 1.0f, timeToShow).SetDelay(delay).SetUpdate(true);
  if (onCompletedCB) tween.OnComplete(std::move(onCompletedCB));
}

void Shutter::Hide(float delay, std::function<void()> beforeComplete, float delayBeforeStart) {
  if (beforeComplete) beforeComplete();
  if (delay > 0) {
    // A delayed opening ignores `delayBeforeStart`; only the immediate path below passes it on.
    if (!gameObject()->activeInHierarchy()) return;  // already open: nothing to wait for
    StartCoroutine(HideAfter(delay, timeToHide));
    return;
  }
  if (!gameObject()->activeSelf()) return;
  FadeOut(timeToHide, delayBeforeStart);
}

qe::Routine Shutter::HideAfter(float delay, float duration) {
  co_await qe::WaitForSecondsRealtime(delay);
  // The object may have been switched off during the wait, so its state is checked again.
  if (gameObject()->activeSelf()) FadeOut(duration, 0);
}

void Shutter::FadeOut(float duration, float startDelay) {
  qe::CanvasGroup* g = screenFade.get();
  if (!g) {
    gameObject()->SetActive(false);
    return;
  }
  // The tween can outlive this component, so its end goes through a reference that is checked
  // first.
  qe::Ref<Shutter> self(this);
  qe::Tweens::Fade(g, 0.0f, duration).SetDelay(startDelay).SetUpdate(true).OnComplete([self] {
    if (Shutter* s = self.get()) s->gameObject()->SetActive(false);
  });
}

void Shutter::Describe(qe::Reflect<Shutter> r) {
  QE_FIELD(r, screenFade);
  QE_FIELD(r, startStateIsHidden);
  QE_FIELD(r, timeToShow).Range(0, 60);
  QE_FIELD(r, timeToHide).Range(0, 60);
  QE_FIELD(r, logo);
  QE_FIELD(r, textField);
  QE_FIELD(r, isShowLogo);
  QE_FIELD(r, bg);
  QE_FIELD(r, loading);
  QE_METHOD(r, ShowShutter);
  QE_METHOD(r, HideShutter);
}
