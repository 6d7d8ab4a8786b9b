#include "game/screens/MainMenu.h"

#include "engine/core/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/progress/Progress.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"

void MainMenu::Show() {
  Menu::Show();
  if (GameManager* gm = GameManager::instance.get()) gm->currentStage = 1;
  MenuManager* mm = MenuManager::instance.get();
  // The daily-puzzle introduction waits until the player is past the first levels.
  if (qe::PlayerPrefs::GetInt("dailyInfo") == 0 && Progress::AvailableLevel(1) > 7)
    if (Menu* daily = mm ? mm->dailyMenu.get() : nullptr) daily->Show();
  if (qe::GameObject* cam = mainMenuCamera.get()) cam->SetActive(true);
  if (Shutter* s = mm ? mm->shutter.get() : nullptr) s->Hide();
  if (Menu* consent = mm ? mm->edprMenu.get() : nullptr) consent->Show();
}

void MainMenu::Hide() {
  if (qe::GameObject* cam = mainMenuCamera.get()) cam->SetActive(false);
  Menu::Hide();
}

void MainMenu::Describe(qe::Reflect<MainMenu> r) {
  QE_FIELD(r, mainMenuCamera);
  QE_FIELD(r, dailyPuzzle);
}
