#pragma once
// The steps the small dialogs share: the entrance cue, the closing animation (its end cue runs
// the plain hide), the click and the exit cue.
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/screens/Menu.h"

namespace dialog {

inline void MoveIn() { SoundManager::PlaySfx("MoveIn", 0.3f, "sound", false, 2); }
inline void MoveOut() { SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2); }
inline void Click() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
}
// Starts the closing animation; without an animator the screen hides at once.
inline void StartClosing(Menu& m) {
  if (qe::Animator* a = m.ani.get()) a->SetInteger("state", 1);
  else m.Menu::Hide();
}
inline void Close(Menu& m) {
  StartClosing(m);
  Click();
  MoveOut();
}

}  // namespace dialog
