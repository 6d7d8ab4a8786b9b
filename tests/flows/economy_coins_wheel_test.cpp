// Coins, the coin shop, the reward handlers of the game manager and the wheel of fortune,
// driven through the whole game headless.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Random.h"
#include "flows/economy_support.h"
#include "game/economy/Coins.h"
#include "game/economy/WheelMenu.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/Progress.h"

using namespace economy_test;

namespace {

// A zero amount gives no text at all, and a minus sign does not count towards the groups of three:
// -1500 becomes "-1,500".
TEST(CoinFormat, ThousandsAreSeparatedAndZeroIsEmpty) {
  const std::pair<int64_t, const char*> cases[] = {{0, ""}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1500, "1,500"},
                                                   {12345, "12,345"}, {1000000, "1,000,000"}, {-1500, "-1,500"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(economy::FormatCoins(v), text) << v;
}

// Each band includes its upper bound: 7.28 still gives 0 and 7.2801 gives 1. The ends of the
// range, 0 and 100, fall in the first and the last band.
TEST(WheelDraw, EachBoundFallsInTheLowerBand) {
  const std::pair<float, int> cases[] = {{0.0f, 0},    {7.28f, 0},   {7.2801f, 1}, {48.86f, 1}, {48.87f, 2}, {73.12f, 2},
                                         {77.97f, 3},  {80.57f, 4},  {81.05f, 5},  {81.54f, 6}, {91.28f, 7}, {97.29f, 8},
                                         {97.3f, 9},   {100.0f, 9}};
  for (const auto& [r, id] : cases) EXPECT_EQ(WheelMenu::IdentityFor(r), id) << r;
}

TEST(WheelDraw, ManySeededDrawsFollowTheWeights) {
  // Each weight is the width of a band in percent, for example 48.86 - 7.28 = 41.58 for identity
  // 1. Together they make 100.
  const double weights[] = {7.28, 41.58, 24.26, 4.85, 2.60, 0.48, 0.49, 9.74, 6.01, 2.71};
  // A fixed seed makes every run draw the same numbers, so the test cannot fail by chance.
  qe::RandomStream rng(20261224);
  int counts[10] = {};
  const int n = 100000;
  for (int i = 0; i < n; ++i) ++counts[WheelMenu::IdentityFor(rng.Range(0.0f, 100.0f))];
  // With 100,000 draws the largest band has a standard deviation of about 0.16 points, so one
  // point is a wide margin.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(100.0 * counts[i] / n, weights[i], 1.0) << "identity " << i;
}

class CoinsFlow : public EconomyFlow {
 public:
  // Reads the label on the HUD, so ShowHud() comes first.
  std::string Counter() { return h->Find("Canvas/HUDMenu/CoinBar/Count")->GetComponent<Coins>()->coins.get()->text; }
  void ShowHud() {
    mm->HUDMenu->Show();
    h->Step(2);
  }
};

TEST_F(CoinsFlow, TheCounterShowsTheBalance) {
  ShowHud();
  // The counter shows "0" for an empty balance, where FormatCoins alone gives no text, and it
  // never shows a negative one.
  const std::pair<int32_t, const char*> cases[] = {{0, "0"}, {-40, "0"}, {999, "999"}, {1000, "1,000"}, {1500, "1,500"}};
  for (const auto& [balance, text] : cases) {
    Progress::Coins(balance);
    // The test sets the balance directly, so the label is refreshed by an explicit call.
    economy::RefreshCoins();
    EXPECT_EQ(Counter(), text) << balance;
  }
}

TEST_F(CoinsFlow, CoinAdditionsStopAtTheIntegerLimit) {
  // Ten below the limit, so adding 200 would overflow a 32-bit integer. The sum stops at the
  // limit.
  Progress::Coins(std::numeric_limits<int32_t>::max() - 10);
  economy::AddCoins(200);
  EXPECT_EQ(Progress::Coins(), std::numeric_limits<int32_t>::max());
  Progress::Coins(-5);  // the setter keeps what it is given
  EXPECT_EQ(Progress::Coins(), -5);
}

TEST_F(CoinsFlow, ThreeViewsOfTheThreeViewRowPayOnce) {
  ShowHud();
  ASSERT_GE(gm->adsCoins.size(), 2u);
  const int32_t pay = gm->adsCoins[1].value;
  // The null entry marks the view that pays. The fourth view reads "1/3" again, because paying
  // sets the count back to 0.
  const char* shown[] = {"1/3", "2/3", nullptr, "1/3"};
  for (int view = 0; view < 4; ++view) {
    gm->AdsCoins(1);
    h->Step(2);
    if (shown[view]) {
      EXPECT_EQ(Amount(), shown[view]);
      EXPECT_FALSE(MarkerOn());
    } else {
      EXPECT_EQ(Amount(), economy::FormatCoins(pay));
      EXPECT_TRUE(MarkerOn());
      EXPECT_EQ(Progress::RewardedAds1Count(), 0);
    }
    // Closes the panel before the next view, so that each amount read belongs to its own view.
    ASSERT_TRUE(h->Tap("Canvas/RewardGUI/Panel/Plate"));
    h->Step(2);
  }
  // Four views, one payment: the fourth only begins the next round of three.
  EXPECT_EQ(Progress::Coins(), pay);
  EXPECT_EQ(Counter(), economy::FormatCoins(pay));
}

TEST_F(CoinsFlow, TheCoinShopOpensFromItsButtonAndItsRowsShowTheirViews) {
  ShowHud();
  ASSERT_TRUE(h->Tap("Canvas/HUDMenu/CoinBar/Shop"));
  h->Step(2);
  Menu* shop = mm->GetScreen("CoinsShopMenu");
  ASSERT_TRUE(shop && shop->onScene);
  auto row = [&](int i) { return h->Find("Canvas/CoinsShopMenu/Panel/Row" + std::to_string(i))->GetComponent<ADSCoins>(); };
  EXPECT_EQ(row(0)->value.get()->text, economy::FormatCoins(gm->adsCoins[0].value));
  EXPECT_EQ(row(1)->price.get()->text, LocalisationManager::GetValue("getFreeCoins") + ": 0/3");
  ASSERT_GE(gm->adsCoins.size(), 3u);
  EXPECT_EQ(row(2)->value.get()->text, economy::FormatCoins(gm->adsCoins[2].value));
  EXPECT_EQ(row(2)->icon.get()->sprite, gm->adsCoins[2].icon);
  gm->AdsCoins(1);
  gm->AdsCoins(1);
  // Read without a step in between, so the row is brought up to date within the call itself.
  EXPECT_EQ(row(1)->price.get()->text, LocalisationManager::GetValue("getFreeCoins") + ": 2/3");
  ASSERT_TRUE(h->Tap("Canvas/CoinsShopMenu/Panel/Close"));
  h->Step(2);
  EXPECT_FALSE(shop->onScene);
}

// A level coin's burst: the counter pulses at once, and the flying coin refreshes it again when it
// lands (a balance changed meanwhile shows then), then goes away.
TEST_F(CoinsFlow, ALevelCoinPulsesTheCounterAndFliesACoinThatRefreshesIt) {
  ShowHud();
  qe::Animator* pulse = h->Find("Canvas/HUDMenu/CoinBar/Count")->GetComponent<qe::Animator>();
  ASSERT_NE(pulse, nullptr);
  // The flying coins are found through the registered type, which returns plain components. Every
  // object found is of this type, so the cast below holds.
  const qe::TypeInfo* fx = qe::FindType("FxUICoin");
  ASSERT_NE(fx, nullptr);
  const std::pair<const char*, bool> cases[] = {{"Big", true}, {"Small", false}};
  for (const auto& [message, big] : cases) {
    // Both cases start from nothing, so the counter shows just what this burst paid: 200 for the
    // big coin, 20 for the small one.
    Progress::Coins(0);
    economy::RefreshCoins();
    qe::GameObject* burst = qe::InstantiatePrefab("level/CoinExplosion", {0, 0}, 0);
    ASSERT_NE(burst, nullptr);
    burst->SendMessage(message);
    h->Step(2);
    EXPECT_EQ(Counter(), big ? "200" : "20") << message;
    EXPECT_TRUE(pulse->IsInState("Blink")) << message;
    const std::vector<qe::Component*> flying = qe::FindObjectsOfType(fx);
    ASSERT_EQ(flying.size(), 1u) << message;
    EXPECT_EQ(static_cast<FxUICoin*>(flying[0])->isBig, big) << message;
    Progress::Coins(777);  // no refresh asked: only the landing coin shows it
    h->StepSeconds(0.7);
    EXPECT_EQ(Counter(), "777") << message;
    EXPECT_TRUE(pulse->IsInState("Idle")) << message;
    // The burst is removed by hand, while the flying coin has to disappear by itself.
    qe::Destroy(burst);
    h->StepSeconds(1.2);
    EXPECT_TRUE(qe::FindObjectsOfType(fx).empty()) << message;
  }
}

// Each stage plate carries a "new" badge until the stage's second level opens, checked again
// every time the screen opens.
TEST_F(CoinsFlow, AStageBadgeShowsUntilItsSecondLevelOpens) {
  Menu* stages = mm->stageMenu.get();
  ASSERT_NE(stages, nullptr);
  // Pages count from zero and stages from one: stage 2 is Page1/Stage2.
  auto badge = [&](int s) {
    return h->Find("Canvas/StageMenu/Strip/Page" + std::to_string(s - 1) + "/Stage" + std::to_string(s) + "/NewPlate/Badge");
  };
  stages->Show();
  h->StepSeconds(1);
  // Seven places so that the stage number is the index; place 0 stays unused. The pointers are
  // taken while the badges show and are used again after one has been hidden.
  qe::GameObject* badges[7] = {};
  for (int s = 1; s <= 6; ++s) {
    ASSERT_NE(badges[s] = badge(s), nullptr) << s;
    EXPECT_TRUE(badges[s]->activeSelf()) << s;
  }
  stages->Hide();
  h->StepSeconds(1);
  // Saving level 1 of stage 2 opens that stage's second level, so only its badge goes. Stages 1
  // and 3 on either side keep theirs.
  Progress::SaveLevel(2, 1, 1, 1, 0, 0, 10, 0);
  stages->Show();
  h->StepSeconds(1);
  EXPECT_TRUE(badges[1]->activeSelf());
  EXPECT_FALSE(badges[2]->activeSelf());
  EXPECT_TRUE(badges[3]->activeSelf());
}

TEST_F(CoinsFlow, ASkinCountViewShowsTheCountOverFiveEvenAfterTheLastTrail) {
  // The pop-up shows the stored count as it stands: 3 gives "3/5".
  Progress::AdsCount(3);
  gm->AdsSkin(0);
  h->Step(2);
  EXPECT_EQ(Amount(), "3/5");
  EXPECT_EQ(reward->icon.get()->sprite, gm->trails[1].icon);
  ASSERT_TRUE(h->Tap("Canvas/RewardGUI/Panel/Plate"));
  // With as many trails unlocked as there are in the list, there is no next one whose icon could
  // be shown, so the general trail icon is used.
  qe::PlayerPrefs::SetInt("unloked_skin_trail", int32_t(gm->trails.size()));  // every trail owned
  gm->AdsSkin(0);
  h->StepSeconds(1.2);
  EXPECT_EQ(reward->icon.get()->sprite, gm->trail);
}

class WheelFlow : public EconomyFlow {
 public:
  // The base comes first, since it provides mm and h. A failed ASSERT in SetUp makes the framework
  // skip the test body, so the tests can rely on wheel being set and open.
  void SetUp() override {
    EconomyFlow::SetUp();
    wheel = dynamic_cast<WheelMenu*>(mm->wheelMenu.get());
    ASSERT_NE(wheel, nullptr);
    mm->HUDMenu->Show();
    h->Step(2);
    ASSERT_TRUE(h->Tap("Canvas/HUDMenu/Wheel"));
    h->StepSeconds(0.5);
    ASSERT_TRUE(wheel->onScene);
  }
  std::string SpinLabel() { return wheel->spinText.get()->text; }
  // Taps and lets the turn run out, the prize be paid and shown.
  void Turn(const std::string& button) {
    ASSERT_TRUE(h->Tap("Canvas/WheelMenu/Panel/" + button));
    h->Step(2);
    EXPECT_TRUE(wheel->locker.get()->activeSelf());
    h->StepSeconds(5.2);
    EXPECT_FALSE(wheel->locker.get()->activeSelf());
  }
  WheelMenu* wheel = nullptr;
};

TEST_F(WheelFlow, TheFieldsShowTheirSlots) {
  ASSERT_EQ(gm->wheelSlots.size(), 10u);
  for (int k = 1; k <= 10; ++k) {
    auto* f = h->Find("Canvas/WheelMenu/Panel/Wheel/Field" + std::to_string(k))->GetComponent<WheelField>();
    // Field k shows slot k - 1. Only the coin and spin slots are compared here.
    const auto& slot = gm->wheelSlots[size_t(k - 1)];
    EXPECT_EQ(f->numberOfLevel, k);
    if (slot.typeSlot == WheelSlotsMap::TypeSlot::Coins) {
      EXPECT_EQ(f->text.get()->text, economy::FormatCoins(slot.count));
    }
    if (slot.typeSlot == WheelSlotsMap::TypeSlot::Spin) {
      EXPECT_EQ(f->icon.get()->sprite, gm->spin);
    }
  }
}

TEST_F(WheelFlow, OneStoredSpinTurnsForFreeAndTheLabelGoesBackToThePrice) {
  Progress::Spins(1);
  Progress::Coins(1000);
  // The spins were stored behind the screen's back, so the label has to be refreshed by hand.
  wheel->ManualUpdate();
  EXPECT_NE(SpinLabel().find(" x1"), std::string::npos) << SpinLabel();
  Turn("Spin");
  // The draw is not fixed, and the prize may itself be a spin. The balance of spins is therefore 0
  // unless such a slot was drawn, and the label is checked only when none is left.
  EXPECT_EQ(Progress::Spins() == 0 || gm->wheelSlots[size_t(wheel->currentSlot)].typeSlot == WheelSlotsMap::TypeSlot::Spin, true);
  if (Progress::Spins() == 0) {
    EXPECT_EQ(SpinLabel(), economy::FormatCoins(gm->spinPrice));
  }
  EXPECT_GE(Progress::Coins(), 1000) << "a stored spin charges no coins";
  // A Money slot is the one prize accepted here without a reward panel.
  EXPECT_TRUE(RewardUp() || gm->wheelSlots[size_t(wheel->currentSlot)].typeSlot == WheelSlotsMap::TypeSlot::Money);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("FirstTimeFreeSpin"), 1);
}

TEST_F(WheelFlow, APaidTurnCostsTheSpinPriceAndNothingHappensWithoutIt) {
  // One coin short: the tap neither starts a turn nor takes anything. With the exact price the
  // balance drops to 0, and afterwards holds only what a coin slot paid.
  Progress::Coins(gm->spinPrice - 1);
  ASSERT_TRUE(h->Tap("Canvas/WheelMenu/Panel/Spin"));
  h->Step(2);
  EXPECT_FALSE(wheel->locker.get()->activeSelf());
  EXPECT_EQ(Progress::Coins(), gm->spinPrice - 1);
  Progress::Coins(gm->spinPrice);
  Turn("Spin");
  const auto& slot = gm->wheelSlots[size_t(wheel->currentSlot)];
  EXPECT_EQ(Progress::Coins(), slot.typeSlot == WheelSlotsMap::TypeSlot::Coins ? slot.count : 0);
  // The wheel rests on the drawn field.
  float rest = std::fmod(wheel->wheel.get()->transform.localRotation(), 360.0f);
  // Whole turns are dropped from both angles before they are compared. fmod keeps the sign, so
  // -1890 becomes -90 on either side.
  float want = std::fmod(-wheel->neededRotation, 360.0f);
  EXPECT_NEAR(rest, want, 0.5f);
}

TEST_F(WheelFlow, AFreeTurnStartsTheFiveHourWaitThatCountsDownOnTheWallClock) {
  EXPECT_TRUE(wheel->freeSpin.get()->interactable);
  Turn("Free");
  EXPECT_FALSE(wheel->freeSpin.get()->interactable);
  // The turn itself takes a few seconds of the five hours, so the text already reads 04:59 and not
  // 05:00.
  EXPECT_EQ(WheelMenu::WaitText().substr(0, 5), "04:59");
  // The clock counts in microseconds. Two hours are 7,200,000,000, more than a 32-bit integer
  // holds, hence the 64-bit factor.
  h->clock().Advance(int64_t(2) * 3600 * 1000000);
  h->Step(2);
  EXPECT_EQ(WheelMenu::WaitText().substr(0, 5), "02:59");
  EXPECT_NE(wheel->timerText.get()->text.find("02:59"), std::string::npos);
  // Two and three hours plus the seconds spent on the turn pass the five-hour mark, so the button
  // is free again.
  h->clock().Advance(int64_t(3) * 3600 * 1000000);
  h->Step(2);
  EXPECT_TRUE(wheel->freeSpin.get()->interactable);
  EXPECT_EQ(wheel->timerText.get()->text, LocalisationManager::GetValue("freeSpin"));
}

TEST_F(WheelFlow, TheAdvertisedTurnTouchesNeitherSpinsNorCoinsNorTheWait) {
  Progress::Spins(2);
  Progress::Coins(0);
  gm->AdsSpin();
  h->Step(2);
  EXPECT_TRUE(wheel->locker.get()->activeSelf());
  EXPECT_EQ(Progress::GetTimer("spin").count(), 0);
  h->StepSeconds(5.2);
  const auto& slot = gm->wheelSlots[size_t(wheel->currentSlot)];
  // The two stored spins are still there; only a spin slot can add to them.
  EXPECT_EQ(Progress::Spins(), 2 + (slot.typeSlot == WheelSlotsMap::TypeSlot::Spin ? slot.count : 0));
}

TEST_F(WheelFlow, ATrailPrizeWithEveryTrailOwnedPaysTheGiftCoins) {
  qe::PlayerPrefs::SetInt("unloked_skin_trail", int32_t(gm->trails.size()));
  int trail = -1;
  for (size_t i = 0; i < gm->wheelSlots.size(); ++i)
    if (gm->wheelSlots[i].typeSlot == WheelSlotsMap::TypeSlot::Trail) trail = int(i);
  ASSERT_GE(trail, 0);
  Progress::Coins(0);
  // Sets the winning slot and calls the end of the turn directly, so the trail prize is certain
  // and no turn has to be waited for.
  wheel->currentSlot = trail;
  wheel->ActivateButtons();
  h->Step(2);
  EXPECT_EQ(Progress::Coins(), gm->giftCoins);
  EXPECT_EQ(Amount(), economy::FormatCoins(gm->giftCoins));
  // The number of unlocked trails must not grow past the list.
  EXPECT_EQ(qe::PlayerPrefs::GetInt("unloked_skin_trail"), int32_t(gm->trails.size()));
}

}  // namespace
