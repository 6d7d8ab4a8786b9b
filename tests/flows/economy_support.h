/*
 * Builds the game in a harness, brings it to an idle main menu and hands the tests pointers to its
 * managers and pop-ups. SetUp calls Boot, and a test may call Boot again to get a new game. The
 * pointers belong to the game held by h, so each Boot fetches them anew, and any that a test
 * derived from the old game must be fetched again too.
 */
#pragma once
// Economy tests: the whole game booted headless on the shipped assets, with a store that can
// outlive one boot (for the "across a restart" cases), the pop-ups and screens read back.
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "flows/nav_support.h"
#include "game/economy/AwardGUI.h"
#include "game/economy/RewardGUI.h"
#include "game/services/SocialManager.h"

namespace economy_test {

inline std::unique_ptr<qe::Harness> MakeHarness(const std::string& saveDir = "") {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = nav_test::NavAssets();
  o.saveDir = saveDir;
  o.installers = HeadlessInstallers();
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  return std::make_unique<qe::Harness>(o);
}

class EconomyFlow : public ::testing::Test {
 public:
  void SetUp() override { Boot(); }
  // The time scale is static and would otherwise carry over into the next test.
  void TearDown() override { qe::Time::SetTimeScale(1); }
  void Boot(const std::string& saveDir = "") {
    // Destroys the old game first; assignment alone would build the new one while the old was
    // still alive.
    h.reset();
    h = MakeHarness(saveDir);
    ASSERT_TRUE(h->Load("Preloader"));
    // Ready means that the main menu is up, the shutter is gone and the Preloader scene is
    // unloaded.
    ASSERT_TRUE(h->StepUntil(
        [&] {
          MenuManager* m = MenuManager::instance.get();
          return m && m->mainMenu && m->mainMenu->onScene && !m->shutter->gameObject()->activeSelf() &&
                 !qe::SceneManager::GetSceneByName("Preloader").isLoaded();
        },
        300));
    mm = MenuManager::instance.get();
    gm = GameManager::instance.get();
    social = SocialManager::instance.get();
    reward = RewardGUI::Find();
    award = AwardGUI::Find();
    ASSERT_NE(social, nullptr);
    ASSERT_NE(reward, nullptr);
    ASSERT_NE(award, nullptr);
  }
  bool RewardUp() const { return reward->Showing() && h->Find("Canvas/RewardGUI/Panel"); }
  bool AwardUp() const { return award->Showing() && h->Find("Canvas/AwardGUI/Panel"); }
  // How often a sound effect has started.
  int Plays(const std::string& clip) {
    return h->engine().GetSystem<qe::AudioSystem>()->recording()->CountPlays(clip);
  }
  bool MarkerOn() const { return reward->countIcon.get()->activeSelf(); }
  std::string Amount() const { return reward->count.get()->text; }

  std::unique_ptr<qe::Harness> h;
  MenuManager* mm = nullptr;
  GameManager* gm = nullptr;
  SocialManager* social = nullptr;
  RewardGUI* reward = nullptr;
  AwardGUI* award = nullptr;
};

}  // namespace economy_test
