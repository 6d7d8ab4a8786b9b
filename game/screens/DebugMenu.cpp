/*
 * Gives each testing button a direct effect on the store, the progress, the game screen or the
 * cameras. Show pauses the sound and Hide resumes it, so closing must go through Hide, as BT_Close
 * does.
 */
#include "game/screens/DebugMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/services/AdNetwork.h"
#include "engine/services/Services.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/ui/CanvasGroup.h"
#include "game/progress/Progress.h"
#include "game/screens/DialogSteps.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Screener.h"

void DebugMenu::Show() {
  Menu::Show();
  if (SoundManager* s = SoundManager::instance.get()) s->Pause(true);
}

void DebugMenu::Hide() {
  Menu::Hide();
  if (SoundManager* s = SoundManager::instance.get()) s->Pause(false);
}

void DebugMenu::BT_Close() {
  dialog::Click();
  Hide();
}

void DebugMenu::BT_Ads() {
  if (!qe::Services::Ads().IsInitialized()) return;
  qe::Log::Warn("DebugMenu: this ad network has no test view");
}

// Flips the stored flag between 0 and 1: 1 - 0 gives 1, and 1 - 1 gives 0.
void DebugMenu::BT_FPS() { qe::PlayerPrefs::SetInt("debug", 1 - qe::PlayerPrefs::GetInt("debug")); }

void DebugMenu::BT_DisableMenu() {
  MenuManager* mm = MenuManager::instance.get();
  Menu* game = mm ? mm->gameMenu.get() : nullptr;
  if (!game) return;
  // An existing group is reused, so repeated presses don't add more. Alpha 0 hides the drawing
  // while the object stays active, and no button here raises it again.
  qe::CanvasGroup* group = game->GetComponent<qe::CanvasGroup>();
  if (!group) group = game->gameObject()->AddComponent<qe::CanvasGroup>();
  if (group) group->alpha = 0;
}

void DebugMenu::BT_OpenLevels() { Progress::OpenAllProgress(); }

// Clears at once, without the question and the closed curtain that AskMenu puts around the same
// call.
void DebugMenu::BT_ClearProgress() { Progress::Clear(); }

void DebugMenu::BT_Capture() {
  // The shipped scenes carry no capture component (it would own the time scale): the first
  // press puts one on the camera that draws last.
  std::vector<Screener*> all = qe::FindObjectsOfType<Screener>(true);
  for (Screener* s : all) s->SetEnabled(true);
  // A capture component that already exists is enough; a second one would also set the time scale
  // every frame.
  if (!all.empty()) return;
  const std::vector<qe::Camera*> cameras = qe::Camera::AllCameras();
  if (!cameras.empty()) cameras.back()->gameObject()->AddComponent<Screener>();
}

void DebugMenu::Describe(qe::Reflect<DebugMenu> r) {
  QE_FIELD(r, fps);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, BT_Ads);
  QE_METHOD(r, BT_FPS);
  QE_METHOD(r, BT_DisableMenu);
  QE_METHOD(r, BT_OpenLevels);
  QE_METHOD(r, BT_ClearProgress);
  QE_METHOD(r, BT_Capture);
}
