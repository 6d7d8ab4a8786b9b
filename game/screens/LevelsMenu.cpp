/*
 * Runs the level selection: a strip of pages that slides to curToggle, with page dots that follow
 * it. The arrows and dots change curToggle and call DoTween, which moves the strip, marks the dots
 * and renews the timer that turns canClickButton on. That flag gates the buttons here, and
 * together with the drag hold it gates the level buttons. Going back or to the cartoon closes the
 * curtain first and changes screens in its step.
 */
#include "game/screens/LevelsMenu.h"

#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Tween.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/level/Background.h"
#include "game/screens/BToggle.h"
#include "game/screens/LevelButton.h"
#include "game/screens/NavSupport.h"

void LevelsMenu::Show() {
  Background::Set(GameManager::instance ? GameManager::instance->currentStage : 0);
  Menu::Show();
  // Opened last, once the backdrop and the list are in place.
  nav::OpenCurtain(0.2f);
}

void LevelsMenu::OnEnable() {
  canClickButton = true;
  // A drag cut short by hiding the screen may never report its end, so the hold is cleared here.
  dragHold_ = false;
  for (const qe::ObjRef& o : levels)
    if (qe::GameObject* go = o.get())
      if (LevelButton* b = go->GetComponent<LevelButton>()) b->ManualUpdate();
  MarkPage();
}

void LevelsMenu::MarkPage() {
  for (size_t i = 0; i < toggles.size(); ++i)
    if (qe::GameObject* t = toggles[i].get())
      if (BToggle* b = t->GetComponent<BToggle>()) b->isOn(int32_t(i) == curToggle);
}

void LevelsMenu::DoTween() {
  if (qe::GameObject* strip = levelsMenu.get()) {
    // The page offset is local and the tween moves in world space, hence the conversion. With WW
    // 1000, page 2 puts the strip at local x -2000.
    const float x = transform().TransformPoint({-float(curToggle) * float(WW), 0}).x;
    // Ends the slide still under way, so two tweens do not pull the strip to different pages.
    qe::Tweens::Kill(strip);
    qe::Tweens::Move(strip, {x, strip->transform.position().y}, coef * time);
  }
  MarkPage();
  // The timer needs an active object; on a hidden screen OnEnable turns the flag on instead.
  if (gameObject()->activeInHierarchy()) {
    // Only the latest timer counts: after turns at 0 and 0.3 seconds the flag is set at 0.8, not
    // at 0.5.
    StopCoroutine(release_);
    release_ = StartCoroutine(CanClickButton());
  }
}

qe::Routine LevelsMenu::CanClickButton() {
  co_await qe::WaitForSeconds(0.5);
  canClickButton = true;
}

void LevelsMenu::BT_Toggle(int32_t toggle) {
  if (!canClickButton) return;
  // Pressing the current dot makes no sound but still slides the strip back into place.
  if (toggle != curToggle) nav::Click();
  curToggle = toggle;
  DoTween();
}

void LevelsMenu::BT_Left() {
  if (!canClickButton) return;
  nav::Click();
  // On the first page the number stays, and DoTween just settles the strip again.
  if (curToggle > 0) --curToggle;
  DoTween();
}

void LevelsMenu::BT_Right() {
  if (!canClickButton) return;
  nav::Click();
  // Pages run from 0 to countOfStages - 1: with 3 pages, curToggle stops at 2.
  if (curToggle < countOfStages - 1) ++curToggle;
  DoTween();
}

void LevelsMenu::BT_Back() {
  if (!canClickButton) return;
  nav::Click();
  qe::Ref<LevelsMenu> self(this);
  nav::CloseCurtain([self] {
    if (LevelsMenu* m = self.get()) m->sh_BT_Back();
  });
  // The music changes at the press, while the screens wait for the curtain.
  nav::PlayMusic("musicMenu");
}

void LevelsMenu::sh_BT_Back() {
  Menu::Hide();
  nav::ShowScreen(&MenuManager::stageMenu);
  Background::Set(0);
}

void LevelsMenu::BT_Cartoon() {
  if (!canClickButton) return;
  qe::Ref<LevelsMenu> self(this);
  nav::CloseCurtain([self] {
    if (LevelsMenu* m = self.get()) m->t_StartCartoon();
  });
  if (SoundManager* sm = SoundManager::instance.get()) sm->StopMusic();
  nav::Click();
}

void LevelsMenu::t_StartCartoon() {
  nav::HideScreen(&MenuManager::HUDMenu);
  Hide();
  // The cartoon scene opens the curtain and brings the player back here when it ends.
  // Without it (a missing or faulty scene, logged by the loader) the player comes straight back.
  if (cartoonScene.empty() || !qe::SceneManager::LoadScene(cartoonScene, qe::LoadSceneMode::Additive)) {
    nav::ShowScreen(&MenuManager::HUDMenu);
    // Show also opens the curtain, which would otherwise stay closed with no cartoon to open it.
    Show();
  }
}

void LevelsMenu::Describe(qe::Reflect<LevelsMenu> r) {
  QE_FIELD(r, levelsMenu);
  QE_FIELD(r, levels);
  QE_FIELD(r, toggles);
  QE_FIELD(r, coef);
  QE_FIELD(r, time);
  QE_FIELD(r, curToggle);
  QE_FIELD(r, WW).Range(1, 100000);
  QE_FIELD(r, countOfStages).Range(0, 1000);
  QE_FIELD(r, canClickButton);
  QE_FIELD(r, cartoonScene);
  QE_METHOD(r, DoTween);
  QE_METHOD(r, BT_Toggle);
  QE_METHOD(r, BT_Left);
  QE_METHOD(r, BT_Right);
  QE_METHOD(r, BT_Return);
  QE_METHOD(r, BT_Back);
  QE_METHOD(r, sh_BT_Back);
  QE_METHOD(r, BT_Cartoon);
  QE_METHOD(r, t_StartCartoon);
}
