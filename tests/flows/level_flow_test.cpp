// Whole game headless with the fixture levels: boot into the menu scene, enter a level, play
// the owl-penguin-elephant chain to the win screen, lose into a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/level/Elephant.h"
#include "game/level/Item.h"
#include "game/level/Universe.h"
#include "game/level_support.h"
#include "game/progress/Progress.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"
#include "game/screens/WinMenu.h"

using namespace level_test;

namespace {

bool SceneLoaded(const char* name) { return qe::SceneManager::GetSceneByName(name).isLoaded(); }

class LevelFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    h = MakeHarness();
    ASSERT_TRUE(h->Load("Preloader"));
    ASSERT_TRUE(h->StepUntil(
        [&] {
          MenuManager* m = MenuManager::instance.get();
          return m && m->mainMenu && m->mainMenu->onScene && !m->shutter->gameObject()->activeSelf() &&
                 !SceneLoaded("Preloader");
        },
        300));
    gm = GameManager::instance.get();
    mm = MenuManager::instance.get();
    game = dynamic_cast<GameMenu*>(mm->gameMenu.get());
    win = dynamic_cast<WinMenu*>(mm->winMenu.get());
    ASSERT_NE(game, nullptr);
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(game->onScene);
    EXPECT_FALSE(win->onScene);
  }
  // As the level selection enters a level (behind its closed curtain).
  void Enter(int level) {
    mm->mainMenu->Hide();
    gm->levelType = GameManager::TypeOfGame::Level;
    gm->LoadLevel(level);
    ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 60));
    u = Universe::instance.get();
    h->StepSeconds(0.6);  // the curtain opens
    ASSERT_FALSE(mm->shutter->gameObject()->activeSelf());
  }
  bool On(const qe::ObjRef& o) const { return o && o->activeSelf(); }
  void PlayChain() {
    ASSERT_TRUE(h->Tap("Owl"));
    ASSERT_TRUE(h->StepUntil([&] { return win->onScene; }, 240));
  }

  std::unique_ptr<qe::Harness> h;
  GameManager* gm = nullptr;
  MenuManager* mm = nullptr;
  GameMenu* game = nullptr;
  WinMenu* win = nullptr;
  Universe* u = nullptr;
};

// The chain wins every level; the stars follow what the level has and what is left of it:
// one for the win, one for the item, one for the countdown still running.
TEST_F(LevelFlow, TheChainWinsWithTheStarsOfTheItemAndTheCountdown) {
  struct Case {
    const char* what;
    int level;
    bool runOutTheCountdown;
    bool item, timer;  // what the level's HUD shows
    bool stars[3];
    int count;
  };
  const Case cases[] = {
      {"item and countdown: all three", 1, false, true, true, {true, true, true}, 3},
      {"the countdown ran out: no timer star", 1, true, true, true, {true, true, false}, 2},
      {"no item, no countdown: one star", 2, false, false, false, {true, false, false}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.level != 1 || c.runOutTheCountdown) {  // a fresh game for every case after the first
      h.reset();
      SetUp();
    }
    Enter(c.level);
    EXPECT_TRUE(game->onScene);
    EXPECT_EQ(On(game->item), c.item);
    EXPECT_EQ(On(game->timer), c.timer);
    EXPECT_FALSE(On(game->itemCollected));
    if (c.timer) {
      EXPECT_EQ(game->timerText->text, "10");
    } else {
      EXPECT_EQ(u->currTimer, 1);
    }
    if (c.item) {
      // Stage 1's item picture, on the HUD and in the level.
      EXPECT_EQ(game->sr_item->sprite.name, "level/item_stage1");
      ASSERT_NE(qe::FindObjectOfType<Item>(), nullptr);
      EXPECT_EQ(qe::FindObjectOfType<Item>()->item->sprite.name, "level/item_stage1");
    }
    EXPECT_FALSE(h->Find("LevelTimer"));  // the HUD shows the countdown instead
    EXPECT_EQ(qe::SceneManager::GetActiveScene().name(), "Level_1_" + std::to_string(c.level));
    if (c.runOutTheCountdown) u->currTimer = 0;
    PlayChain();
    EXPECT_TRUE(u->stateDone);
    EXPECT_FALSE(u->canTap);
    EXPECT_FALSE(game->onScene);
    EXPECT_EQ(On(win->star1), c.stars[0]);
    EXPECT_EQ(On(win->star2), c.stars[1]);
    EXPECT_EQ(On(win->star3), c.stars[2]);  // without a countdown the icon is off although currTimer is 1
    EXPECT_EQ(win->countOfStars, c.count);
    if (!c.timer) {
      EXPECT_FALSE(On(win->star3OnScene));
    }
    if (c.timer && !c.runOutTheCountdown) {
      EXPECT_LT(u->currTimer, 10);  // counting since the tap on the owl
      EXPECT_GT(u->currTimer, 0);
      EXPECT_EQ(game->timerText->text, std::to_string(u->currTimer));
    }
    if (c.item) {
      EXPECT_TRUE(On(game->itemCollected));
    }
    EXPECT_EQ(Comp<Elephant>(*h, "Elephant")->otherAnimal->name, "Penguin");
  }
}

TEST_F(LevelFlow, ThreeStarsWhenTheRatingPromptIsDueShowThePromptAndItsCancelTheWinScreen) {
  for (int level = 2; level <= 17; ++level)
    qe::PlayerPrefs::SetInt("stage_1_openLevel" + std::to_string(level), 1);
  ASSERT_GE(Progress::GetAvailable(), 16);
  qe::PlayerPrefs::SetInt("dailyInfo", 1);  // past the daily puzzle's introduction, which would open over the level
  h->clock().Advance(200'000'000);  // past the prompt's two minutes
  Enter(1);
  ASSERT_TRUE(h->Tap("Owl"));
  Menu* rate = mm->rateMenu.get();
  ASSERT_NE(rate, nullptr);
  ASSERT_TRUE(h->StepUntil([&] { return rate->onScene; }, 240));
  EXPECT_FALSE(win->onScene);
  EXPECT_FALSE(u->canTap);
  ASSERT_TRUE(h->Tap("Canvas/RateMenu/Panel/Close"));
  ASSERT_TRUE(h->StepUntil([&] { return win->onScene && !rate->gameObject()->activeSelf(); }, 120));
  EXPECT_EQ(win->countOfStars, 3);
}

TEST_F(LevelFlow, ALossRestartsTheLevelBehindTheShutter) {
  Enter(1);
  const uint32_t before = qe::SceneManager::GetSceneByName("Level_1_1").id;
  const int restarts = gm->countOfRestarts;
  auto* rb = Comp<qe::Rigidbody2D>(*h, "Penguin");
  rb->SetPosition({14, -5});
  ASSERT_TRUE(h->StepUntil([&] { return u->isLose; }, 120));
  ASSERT_TRUE(h->StepUntil([&] { return SceneLoaded("Level_1_1") && qe::SceneManager::GetSceneByName("Level_1_1").id != before; }, 120));
  EXPECT_EQ(gm->countOfRestarts, restarts + 1);
  EXPECT_FALSE(win->onScene);
  ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 60));
  EXPECT_TRUE(game->onScene);
}

TEST_F(LevelFlow, WinAndLossInTheSameFrameShowTheWinScreen) {
  Enter(1);
  u->isWin = true;
  u->isLose = true;
  h->Step(2);
  EXPECT_TRUE(win->onScene);
  h->StepSeconds(1);
  EXPECT_EQ(gm->countOfRestarts, 0);
}

TEST_F(LevelFlow, TimeScaleZeroHoldsTheCountdown) {
  Enter(1);
  ASSERT_TRUE(h->Tap("Owl"));
  h->StepSeconds(1.1);
  EXPECT_EQ(game->timerText->text, "9");
  qe::Time::SetTimeScale(0);
  h->StepSeconds(3);
  EXPECT_EQ(game->timerText->text, "9");
  qe::Time::SetTimeScale(1);
}

TEST_F(LevelFlow, TheChainsSoundsSnoreStopCryAndThePenguinSquawksOncePerSecond) {
  qe::RecordingBackend* rec = h->engine().GetSystem<qe::AudioSystem>()->recording();
  ASSERT_NE(rec, nullptr);
  Enter(1);
  PlayChain();
  h->StepSeconds(2);
  std::vector<std::string> plays;
  for (const qe::AudioEvent& e : rec->Events())
    if (e.kind == qe::AudioEvent::Kind::Play && e.clip.rfind("sound_", 0) == 0) plays.push_back(e.clip);
  auto count = [&](const char* clip) { return std::count(plays.begin(), plays.end(), std::string(clip)); };
  auto at = [&](const char* clip) { return std::find(plays.begin(), plays.end(), std::string(clip)) - plays.begin(); };
  EXPECT_EQ(count("sound_snoring"), 1);
  EXPECT_EQ(count("sound_owl_click"), 1);
  EXPECT_GE(count("sound_owl_jump"), 1);
  EXPECT_EQ(count("sound_penguin"), 1);  // hit by the owl, then by the elephant, within a second
  EXPECT_EQ(count("sound_elephant_awakened"), 1);
  EXPECT_EQ(count("sound_elephant_cry"), 1);
  EXPECT_LT(at("sound_snoring"), at("sound_owl_click"));
  EXPECT_LT(at("sound_elephant_awakened"), at("sound_elephant_cry"));
  // Silent after the win: nothing of the animals plays once the cry has.
  EXPECT_EQ(size_t(at("sound_elephant_cry")), plays.size() - 1);
}

TEST_F(LevelFlow, TheOwlsLandingIsLouderTheFasterItFalls) {
  qe::RecordingBackend* rec = h->engine().GetSystem<qe::AudioSystem>()->recording();
  Enter(1);
  qe::GameObject* owl = h->Find("Owl");
  // Dropped on the bare ground: volume 0.1 x the speed it lands with (drag takes a little off).
  const float ground = -2.5f + owl->GetComponent<qe::CircleCollider2D>()->radius();
  const float height = 3;
  owl->GetComponent<qe::Rigidbody2D>()->SetPosition({-6, ground + height});
  h->Step(1);
  const size_t from = rec->Events().size();
  ASSERT_TRUE(h->Tap("Owl"));
  float gain = -1;
  ASSERT_TRUE(h->StepUntil([&] {
    for (size_t i = from; i < rec->Events().size(); ++i)
      if (rec->Events()[i].kind == qe::AudioEvent::Kind::Play && rec->Events()[i].clip == "sound_owl_jump")
        gain = rec->Events()[i].gain;
    return gain >= 0;
  }, 240));
  const float speed = std::sqrt(2 * 9.81f * height);
  // The volume asked for, under the level effects group's own level.
  const float volume = gain / h->engine().GetSystem<qe::AudioSystem>()->audio().Mixer().ChainGain(qe::MixerGroup::FX1);
  EXPECT_LE(volume, 0.1f * speed * 1.01f);
  EXPECT_GE(volume, 0.1f * speed * 0.9f);
}

}  // namespace

namespace {

// The gift "skip", paid while the level is running: the win screen comes up with no stars.
TEST_F(LevelFlow, ASkippedLevelShowsTheWinScreenWithZeroStarsAndStopsTheSnore) {
  Enter(1);
  auto* audio = h->engine().GetSystem<qe::AudioSystem>();
  ASSERT_NE(audio, nullptr);
  gm->SkipLevel();
  h->Step(1);
  EXPECT_TRUE(win->onScene);
  EXPECT_EQ(win->countOfStars, 0);
  EXPECT_FALSE(On(win->star1));
  EXPECT_FALSE(On(win->star2));
  EXPECT_FALSE(On(win->star3));
  h->Step(2);
  bool played = false, stopped = false;
  for (const auto& e : audio->recording()->Events()) {
    played = played || (e.kind == qe::AudioEvent::Kind::Play && e.clip == "sound_snoring");
    stopped = stopped || (e.kind == qe::AudioEvent::Kind::Stop && e.clip == "sound_snoring");
  }
  EXPECT_TRUE(played);
  EXPECT_TRUE(stopped);
}

}  // namespace
