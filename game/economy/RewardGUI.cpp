#include "game/economy/RewardGUI.h"

#include "engine/core/GameObject.h"
#include "game/audio/SoundManager.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"

void RewardGUI::Awake() { ani = GetComponent<qe::Animator>(); }

bool RewardGUI::Showing() const {
  const qe::Animator* a = ani.get();
  return a && a->GetInteger("state") == 1;
}

void RewardGUI::ShowAward(std::string countCoins, qe::SpriteRef sprite, bool isCoins) {
  StartCoroutine(c_ShowAward(std::move(countCoins), std::move(sprite), isCoins));
}

qe::Routine RewardGUI::c_ShowAward(std::string countCoins, qe::SpriteRef sprite, bool isCoins) {
  if (Showing() || CurtainDown()) {
    // The marker is left alone here: it belongs to the reward on screen until this one shows.
    co_await qe::WaitForSecondsRealtime(1);
    StartCoroutine(c_ShowAward(countCoins, sprite, isCoins));
    co_return;
  }
  if (qe::Text* t = count.get()) {
    t->font = LocalisationManager::CurrentFont();
    t->text = countCoins;
  }
  if (qe::GameObject* marker = countIcon.get()) marker->SetActive(isCoins);
  SoundManager::PlaySfx("reward", 1.0f, "sound", false, 1);
  if (qe::Image* i = icon.get()) i->sprite = sprite;
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 1);
}

bool RewardGUI::CurtainDown() {
  MenuManager* mm = MenuManager::instance.get();
  Shutter* s = mm ? mm->shutter.get() : nullptr;
  return s && s->gameObject()->activeSelf();
}

void RewardGUI::Update() {
  // A pop-up belongs to the screen it was earned on: the curtain takes it away, so it never
  // lies over the next level's animals; waiting ones show once the curtain is up again.
  if (Showing() && CurtainDown()) Hide();
}

void RewardGUI::Hide() {
  if (qe::Animator* a = ani.get()) a->SetInteger("state", 0);
}

RewardGUI* RewardGUI::Find() {
  MenuManager* mm = MenuManager::instance.get();
  qe::GameObject* go = mm ? mm->rewardGUI.get() : nullptr;
  return go ? go->GetComponent<RewardGUI>() : nullptr;
}

void RewardGUI::Describe(qe::Reflect<RewardGUI> r) {
  QE_FIELD(r, award);
  QE_FIELD(r, icon);
  QE_FIELD(r, countIcon);
  QE_FIELD(r, count);
  QE_METHOD(r, Hide);
}
