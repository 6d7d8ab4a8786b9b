/*
 * Steps the sound manager's two mute flags through three states and shows the icon for the result.
 * The flags are the only state; ManualUpdate redraws the icon from them.
 */
#include "game/audio/SoundButton.h"

#include "engine/core/GameObject.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"

void SoundButton::BT_Click() {
  SoundManager* sm = SoundManager::instance.get();
  if (sm) {
    int state;
    // From all on, taps give: music muted (1), both muted (0), both on again (2).
    if (!sm->musicMute) {
      sm->MuteMusic();
      state = 1;
    } else if (sm->sfxMute) {
      sm->UnMuteSFX();
      sm->UnMuteMusic();
      state = 2;
    } else {
      sm->MuteSFX();
      state = 0;
    }
    SetMute(state);
  }
  // After the change: silent when this tap muted the sounds.
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
}

void SoundButton::ManualUpdate() {
  SoundManager* sm = SoundManager::instance.get();
  if (!sm) return;
  // Music on with sounds muted is outside the cycle and leaves the icons as they are.
  if (sm->musicMute && sm->sfxMute) SetMute(0);
  else if (sm->musicMute) SetMute(1);
  else if (!sm->sfxMute) SetMute(2);
}

void SoundButton::SetMute(int type) {
  if (type < 0 || type > 2) return;
  const qe::ObjRef* icons[] = {&iconMute, &iconSound, &iconMusic};
  for (int i = 0; i < 3; ++i)
    if (qe::GameObject* go = icons[i]->get()) go->SetActive(i == type);
}

void SoundButton::Describe(qe::Reflect<SoundButton> r) {
  QE_FIELD(r, iconMusic);
  QE_FIELD(r, iconSound);
  QE_FIELD(r, iconMute);
  QE_METHOD(r, BT_Click);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, SetMute);
}
