/*
 * Shows one award at a time. ShowAward starts a routine that fills in the pop-up, or waits a
 * second and starts over while another award is up or the curtain is down. The animator's "state"
 * integer is the only record of visibility, 1 for shown and 0 for hidden, so without an animator
 * Showing is false.
 */
#include "game/economy/AwardGUI.h"

#include "engine/core/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "game/audio/SoundManager.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"

void AwardGUI::Awake() { ani = GetComponent<qe::Animator>(); }

bool AwardGUI::Showing() const {
  const qe::Animator* a = ani.get();
  return a && a->GetInteger("state") == 1;
}

void AwardGUI::ShowAward(std::string name, std::string description, qe::SpriteRef sprite) {
  // Set at once, so the badge lights even while the pop-up itself has to wait.
  qe::PlayerPrefs::SetInt("newItem", 1);
  StartCoroutine(c_ShowAward(std::move(name), std::move(description), std::move(sprite)));
}

// Takes its arguments by value because the routine outlives the call that started it. Several
// waiting awards each hold their own texts, and the first to find the screen free goes next.
qe::Routine AwardGUI::c_ShowAward(std::string name, std::string description, qe::SpriteRef sprite) {
  if (Showing() || CurtainDown()) {
    co_await qe::WaitForSecondsRealtime(1);
    StartCoroutine(c_ShowAward(name, description, sprite));
    co_return;
  }
  const std::string font = LocalisationManager::CurrentFont();
  if (qe::Text* t = awardName.get()) {
    t->font = font;
    t->text = name;
  }
  if (qe::Text* t = awardDescription.get()) {
    t->font = font;
    t->text = description;
  }
  SoundManager::PlaySfx("ui_award", 1.0f, "sound", false, 1);
  if (qe::Image* i = icon.get()) i->sprite = sprite;
  // Comes after the contents are filled in; from here on Showing is true and other awards wait.
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 1);
}

bool AwardGUI::CurtainDown() {
  MenuManager* mm = MenuManager::instance.get();
  Shutter* s = mm ? mm->shutter.get() : nullptr;
  return s && s->gameObject()->activeSelf();
}

void AwardGUI::Update() {
  // A pop-up belongs to the screen it was earned on: the curtain takes it away, so it never
  // lies over the next level's animals; waiting ones show once the curtain is up again.
  if (Showing() && CurtainDown()) Hide();
}

void AwardGUI::Hide() {
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 0);
}

AwardGUI* AwardGUI::Find() {
  MenuManager* mm = MenuManager::instance.get();
  qe::GameObject* go = mm ? mm->awardGUI.get() : nullptr;
  return go ? go->GetComponent<AwardGUI>() : nullptr;
}

void AwardGUI::Describe(qe::Reflect<AwardGUI> r) {
  QE_FIELD(r, award);
  QE_FIELD(r, icon);
  QE_FIELD(r, awardName);
  QE_FIELD(r, awardDescription);
  QE_METHOD(r, Hide);
}
