/*
 * Turns pages by keeping the current index in `curToggle` and sliding the strip to match it. The
 * arrows and page dots change the index and then call DoTween, which moves the strip and refreshes
 * dots and arrows through CheckToggles. Leaving the screen closes the curtain first and swaps the
 * menus in its callback.
 */
#include "game/screens/StageMenu.h"

#include "engine/core/GameObject.h"
#include "engine/time/Tween.h"
#include "game/core/GameManager.h"
#include "game/screens/BToggle.h"
#include "game/screens/NavSupport.h"
#include "game/services/SocialManager.h"

void StageMenu::Awake() {
  Menu::Awake();
  // `countOfStages` is an index, not a count: a value of 4 leaves dots 0 to 4 on, five in all. It
  // has to be set before the loop uses it.
  if (GameManager* gm = GameManager::instance.get()) countOfStages = gm->countOfStages;
  for (size_t i = 0; i < toggles.size(); ++i)
    if (qe::GameObject* t = toggles[i].get()) t->SetActive(int32_t(i) <= countOfStages);
}

void StageMenu::Start() { CheckToggles(); }

void StageMenu::Show() {
  Menu::Show();
  nav::OpenCurtain(0.2f);
}

void StageMenu::CheckToggles() {
  for (int32_t i = 0; i <= countOfStages && size_t(i) < toggles.size(); ++i)
    if (qe::GameObject* t = toggles[size_t(i)].get())
      if (BToggle* b = t->GetComponent<BToggle>()) b->isOn(i == curToggle);
  // Hiding the arrow at either end matches the limits kept by MoveLeft and MoveRight.
  if (qe::GameObject* l = leftButton.get()) l->SetActive(curToggle != 0);
  if (qe::GameObject* r = rightButton.get()) r->SetActive(curToggle != countOfStages);
}

void StageMenu::DoTween() {
  if (qe::GameObject* strip = stageMenu.get()) {
    // The page offset is turned from local into world space because the tween moves the strip in
    // world space. On page 2 with WW at 800 the local x is -1600.
    const float x = transform().TransformPoint({-float(curToggle) * float(WW), 0}).x;
    qe::Tweens::Kill(strip);  // a new page replaces a tween still on its way
    qe::Tweens::Move(strip, {x, strip->transform.position().y}, coef * time);
  }
  CheckToggles();
}

// A tap on the current dot makes no click but still re-centres the strip. The index is stored
// unchecked, so the caller must pass one from 0 to `countOfStages`.
void StageMenu::BT_Toggle(int32_t toggle) {
  if (toggle != curToggle) nav::Click();
  curToggle = toggle;
  DoTween();
}

void StageMenu::BT_Left() {
  nav::Click();
  MoveLeft();
}

void StageMenu::BT_Right() {
  MoveRight();
  nav::Click();
}

// At the first page the index stays put, yet the tween still runs and brings a dragged strip back
// into place.
void StageMenu::MoveLeft() {
  if (curToggle > 0) --curToggle;
  DoTween();
}

void StageMenu::MoveRight() {
  if (curToggle < countOfStages) ++curToggle;
  DoTween();
}

void StageMenu::BT_Stage(int32_t stage) {
  if (GameManager* gm = GameManager::instance.get()) gm->currentStage = stage;
  nav::Click();
  // An empty name means the stage has no music of its own, and the current track plays on.
  if (const char* music = nav::StageMusic(stage); *music) nav::PlayMusic(music);
  // The curtain takes time to close and this menu may be gone by then, so the callback checks the
  // reference before hiding it.
  qe::Ref<StageMenu> self(this);
  nav::CloseCurtain([self] {
    nav::ShowScreen(&MenuManager::levelsMenu);
    if (StageMenu* s = self.get()) s->Hide();
  });
}

void StageMenu::BT_Home() {
  qe::Ref<StageMenu> self(this);
  nav::CloseCurtain([self] {
    if (StageMenu* s = self.get()) s->sh_BT_Home();
  });
  nav::Click();
}

void StageMenu::sh_BT_Home() {
  Menu::Hide();
  nav::ShowScreen(&MenuManager::mainMenu);
  nav::HideScreen(&MenuManager::HUDMenu);
}

void StageMenu::BT_Facebook() {
  if (SocialManager* social = SocialManager::instance.get()) social->StartCoroutine(social->c_ReportAchievemnt("facebook"));
  nav::Click();
  nav::CallByName("LinksManager", "Facebook");  // the links manager comes with the links screen
}

void StageMenu::BT_Twitter() {
  nav::Click();
  nav::CallByName("LinksManager", "Twitter");
}

void StageMenu::Describe(qe::Reflect<StageMenu> r) {
  QE_FIELD(r, stageMenu);
  QE_FIELD(r, leftButton);
  QE_FIELD(r, rightButton);
  QE_FIELD(r, toggles);
  QE_FIELD(r, stages);
  QE_FIELD(r, coef);
  QE_FIELD(r, time);
  QE_FIELD(r, curToggle);
  QE_FIELD(r, WW).Range(1, 100000);
  QE_FIELD(r, countOfStages).Range(0, 1000);
  QE_METHOD(r, CheckToggles);
  QE_METHOD(r, DoTween);
  QE_METHOD(r, BT_Toggle);
  QE_METHOD(r, BT_Left);
  QE_METHOD(r, BT_Right);
  QE_METHOD(r, BT_Return);
  QE_METHOD(r, BT_Stage);
  QE_METHOD(r, BT_Home);
  QE_METHOD(r, sh_BT_Home);
  QE_METHOD(r, BT_Facebook);
  QE_METHOD(r, BT_Twitter);
}
