/*
 * Runs the main menu: its Show and Hide carry the menu camera along, and its buttons open other
 * screens or links. Play closes the curtain and then starts the first level or shows the stage
 * selection, depending on stored progress. Show also brings up the daily introduction and the
 * consent dialog when they are due.
 */
#include "game/screens/MainMenu.h"

#include "engine/core/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/progress/Progress.h"
#include "game/screens/MenuManager.h"
#include "game/screens/NavSupport.h"
#include "game/screens/Shutter.h"
#include "game/services/SocialManager.h"

void MainMenu::Show() {
  Menu::Show();
  // Coming home drops the stage chosen before, so code that reads currentStage finds 1 again.
  if (GameManager* gm = GameManager::instance.get()) gm->currentStage = 1;
  MenuManager* mm = MenuManager::instance.get();
  // The daily-puzzle introduction waits until the player is past the first levels.
  if (qe::PlayerPrefs::GetInt("dailyInfo") == 0 && Progress::AvailableLevel(1) > 7)
    if (Menu* daily = mm ? mm->dailyMenu.get() : nullptr) daily->Show();
  if (qe::GameObject* cam = mainMenuCamera.get()) cam->SetActive(true);
  // Opens the shutter that a "home" step such as FinalMenu's closed before showing this menu.
  if (Shutter* s = mm ? mm->shutter.get() : nullptr) s->Hide();
  // Comes after Menu::Show has set onScene, because the consent dialog hides itself while the main
  // menu is not on scene. The dialog checks for itself whether it was answered.
  if (Menu* consent = mm ? mm->edprMenu.get() : nullptr) consent->Show();
}

void MainMenu::Hide() {
  // The camera belongs to this override; a_Hide, which runs the plain hide, would leave it on.
  if (qe::GameObject* cam = mainMenuCamera.get()) cam->SetActive(false);
  Menu::Hide();
}

void MainMenu::OnRepaint() {
  qe::GameObject* button = dailyPuzzle.get();
  if (!button) return;
  const GameManager* gm = GameManager::instance.get();
  // The button goes once every puzzle is done: with 30 puzzles, a stored 30 hides it. A stored 29
  // shows it only if dailyInfo is 1.
  if (gm && qe::PlayerPrefs::GetInt("puzzleLevel") >= gm->countOfPuzzles) button->SetActive(false);
  else button->SetActive(qe::PlayerPrefs::GetInt("dailyInfo") == 1);
}

void MainMenu::StartFirstLevel() {
  Hide();  // first: a level that fails to load brings the level list up
  nav::PlayMusic("musicForest");
  if (GameManager* gm = GameManager::instance.get()) {
    // Stage, level, flag and type are all set before t_Load, so nothing from an earlier level or
    // puzzle carries over.
    gm->currentStage = 1;
    gm->currentLevel = 1;
    gm->inLevel = true;
    gm->levelType = GameManager::TypeOfGame::Level;
    gm->t_Load();
  }
}

void MainMenu::BT_PlayGame() {
  nav::Click();
  qe::Ref<MainMenu> self(this);
  nav::CloseCurtain([self] {
    if (MainMenu* m = self.get()) m->sh_BT_PlayGame();
  });
}

void MainMenu::sh_BT_PlayGame() {
  // With only level 1 available the player goes straight into it; from 2 on the stage selection
  // appears.
  if (Progress::AvailableLevel(1) < 2) {
    StartFirstLevel();
  } else {
    nav::ShowScreen(&MenuManager::HUDMenu);
    nav::ShowScreen(&MenuManager::stageMenu);
  }
  // StartFirstLevel has already hidden the menu, and hiding twice does no harm; the other branch
  // relies on this call.
  Hide();
}

void MainMenu::BT_Settings() {
  nav::Click();
  nav::ShowScreen(&MenuManager::settingsMenu);
}

void MainMenu::BT_RateIt() {
  nav::Click();
  nav::ShowScreen(&MenuManager::rateMenu);
}

void MainMenu::BT_Awards() {
  nav::Click();
  nav::ShowScreen(&MenuManager::awardsMenu);
}

void MainMenu::BT_Score() {
  nav::Click();
  // Without a signed-in platform there is no board to open: the awards screen shows the stars.
  SocialManager* social = SocialManager::instance.get();
  // Each part is checked in turn, so a missing manager or platform counts as not signed in.
  if (social && social->platform() && social->platform()->IsAuthenticated())
    SocialManager::BT_ShowLiderboard("");
  else
    nav::ShowScreen(&MenuManager::awardsMenu);
}

void MainMenu::BT_Facebook() {
  nav::Click();
  // Reported before the link is called, so it does not depend on a links manager being there.
  if (SocialManager* social = SocialManager::instance.get()) social->ReportDelayedAchievement("facebook");
  nav::CallByName("LinksManager", "Facebook");  // the links manager comes with the links screens
}

void MainMenu::BT_Logo() {
  nav::Click();
  nav::CallByName("LinksManager", "MoreGames");
}

void MainMenu::BT_MoreGames() { BT_Logo(); }

void MainMenu::BT_TestAds() {
  nav::Click();
  nav::ShowScreen(&MenuManager::debugMenu);
}

void MainMenu::Describe(qe::Reflect<MainMenu> r) {
  QE_FIELD(r, mainMenuCamera);
  QE_FIELD(r, dailyPuzzle);
  QE_METHOD(r, StartFirstLevel);
  QE_METHOD(r, BT_PlayGame);
  QE_METHOD(r, sh_BT_PlayGame);
  QE_METHOD(r, BT_Settings);
  QE_METHOD(r, BT_RateIt);
  QE_METHOD(r, BT_Awards);
  QE_METHOD(r, BT_Score);
  QE_METHOD(r, BT_Facebook);
  QE_METHOD(r, BT_Logo);
  QE_METHOD(r, BT_MoreGames);
  QE_METHOD(r, BT_TestAds);
}
