// The shipped level that brings the countdown carries a hint sign: a tap on it opens the
// information dialog with the timer's hint, and its OK gives the level back.
#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"

namespace {

// Walks the real route from boot through the shipped level to the dialog and back, and checks at
// each end whether the level accepts taps.
TEST(HintSign, TheTimerLevelsSignOpensTheInformationDialogAndItsOkGivesTheLevelBack) {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  o.installers = HeadlessInstallers();
  // Lives on the stack, so the game and the manager pointers taken from it below last only until
  // the test returns.
  qe::Harness h(o);
  ASSERT_TRUE(h.Load("Preloader"));
  ASSERT_TRUE(h.StepUntil(
      [&] {
        MenuManager* m = MenuManager::instance.get();
        return m && m->mainMenu && m->mainMenu->onScene && !m->shutter->gameObject()->activeSelf();
      },
      600));
  // Marks the daily puzzle's introduction as seen; otherwise it would open over the level and be
  // in the way of the sign.
  qe::PlayerPrefs::SetInt("dailyInfo", 1);
  GameManager* gm = GameManager::instance.get();
  MenuManager* mm = MenuManager::instance.get();
  mm->mainMenu->Hide();
  // Stage and level type are set before the load, which is given only the level number.
  gm->currentStage = 1;
  gm->levelType = GameManager::TypeOfGame::Level;
  gm->LoadLevel(4);
  ASSERT_TRUE(h.StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 300));
  h.StepSeconds(0.6);  // the curtain opens
  Menu* dialog = mm->GetScreen("InformMenu");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(h.Tap("HintSign"));
  h.StepSeconds(0.5);
  ASSERT_TRUE(dialog->onScene);
  EXPECT_EQ(h.Find("Canvas/InformMenu/Panel/Info")->GetComponent<qe::Text>()->text,
            LocalisationManager::GetValue("hint_timer"));
  // While the dialog is up the level takes no taps; closing it with OK must give them back.
  EXPECT_FALSE(Universe::instance->canTap);
  ASSERT_TRUE(h.Tap("Canvas/InformMenu/Panel/Ok"));
  h.StepSeconds(0.5);
  EXPECT_FALSE(dialog->onScene);
  EXPECT_TRUE(Universe::instance->canTap);
}

}  // namespace
