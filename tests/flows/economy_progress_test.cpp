// The progress track and its offers, headless on the whole game: the track as the win screen
// takes it in (instantiated under the win screen here), the slide, the offers and their pay.
#include <gtest/gtest.h>

#include "engine/ui/RectTransform.h"
#include "flows/economy_support.h"
#include "game/economy/ProgressRewards.h"
#include "game/progress/Progress.h"

using namespace economy_test;

namespace {

// Adds the reward offer screen and a progress track to the booted game. The tests call the track
// directly and then step the clock, because the slide and the offer follow the mark only after a
// delay.
class ProgressFlow : public EconomyFlow {
 public:
  void SetUp() override {
    EconomyFlow::SetUp();
    offer = dynamic_cast<ProgressAwardMenu*>(mm->proressAwardMenu.get());
    ASSERT_NE(offer, nullptr);
  }
  // The track under the win screen, as after a first win of stage 1's `level`.
  ProgressPlate* Track(int32_t passed, int32_t level) {
    // The passed count is stored before the plate is created, so the plate starts from it: with 4
    // passed, slots[3] is complete, slots[4] is not, and the strip stands at -140.
    Progress::CurrProgress(passed);
    gm->currentStage = 1;
    gm->currentLevel = level;
    mm->winMenu->Show();
    qe::GameObject* go = qe::InstantiatePrefab("menu/ProgressPlate", {0, 0}, 0, mm->winMenu->gameObject());
    h->Step(1);
    return go ? go->GetComponent<ProgressPlate>() : nullptr;
  }
  float PlateX(ProgressPlate* p) { return p->plate.get()->GetComponent<qe::RectTransform>()->anchoredPosition.x; }
  bool On(const qe::ObjRef& o) { return o.get() && o.get()->activeSelf(); }
  ProgressAwardMenu* offer = nullptr;
};

TEST_F(ProgressFlow, AFirstWinMarksTheNextSlotSlidesTheStripAndOffersItsReward) {
  ProgressPlate* p = Track(4, 5);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->slots.size(), 144u);
  // The strip moves 35 units left for each slot passed: 4 x 35 = 140 here, and 5 x 35 = 175 after
  // the slide.
  EXPECT_FLOAT_EQ(PlateX(p), -140);
  EXPECT_TRUE(On(p->slots[3]->complete));
  EXPECT_FALSE(On(p->slots[4]->complete));
  p->MoveToCurrentSlot();
  h->Step(1);
  EXPECT_EQ(Progress::CurrProgress(), 5);
  EXPECT_TRUE(On(p->slots[4]->complete));
  EXPECT_EQ(Progress::LoadLevel(1, 5, "coins"), 1);
  // Together with the single step above this stays just under the half second. The next wait ends
  // at about 0.75 s, with the slide finished but no offer yet, and the last at about 1.1 s.
  h->StepSeconds(0.45);
  EXPECT_FLOAT_EQ(PlateX(p), -140) << "the slide waits half a second";
  h->StepSeconds(0.3);
  EXPECT_FLOAT_EQ(PlateX(p), -175);
  EXPECT_FALSE(offer->onScene);
  h->StepSeconds(0.35);
  EXPECT_TRUE(offer->onScene) << "the offer about a second after the mark";
  // The same level again counts no more.
  offer->BT_Cancel();
  p->MoveToCurrentSlot();
  // Longer than the 1.1 s or so that the first offer took, so a second one would be up by now.
  h->StepSeconds(1.5);
  EXPECT_EQ(Progress::CurrProgress(), 5);
  EXPECT_FALSE(offer->onScene);
}

TEST_F(ProgressFlow, TheFirstSpinAndTheFirstTrailAreFreeAndLaterOnesNeedAnAdvertisement) {
  mm->winMenu->Show();
  offer->Show();
  using G = ProgressAwardMenu::TypeGift;
  offer->ProgressUpdate(G::Spin, 1);
  EXPECT_FALSE(On(offer->buttonCancel));
  EXPECT_FALSE(On(offer->iconVideo));
  offer->ProgressUpdate(G::Trails, gm->giftCoins);
  EXPECT_FALSE(On(offer->buttonCancel));
  // Nothing is unlocked yet, so the trail on offer is index 1; index 0 is the one a new game
  // already has in use.
  EXPECT_EQ(offer->iconAward.get()->sprite, gm->trails[1].icon);
  offer->BT_Click();  // free: paid at once through the new-trail panel
  h->Step(2);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("skin_trail_1"), 1);
  EXPECT_FALSE(offer->onScene);
  // Puts the game past its free spin. The trail offer needs no such preset, as the free trail was
  // really taken through BT_Click above.
  qe::PlayerPrefs::SetInt("FirstTimeFreeSpin", 1);
  offer->Show();
  offer->ProgressUpdate(G::Spin, 1);
  EXPECT_TRUE(On(offer->buttonCancel));
  EXPECT_TRUE(On(offer->iconVideo));
  offer->ProgressUpdate(G::Trails, gm->giftCoins);
  EXPECT_TRUE(On(offer->buttonCancel));
}

TEST_F(ProgressFlow, PlainSlotsPayMoreTheMoreRewardsThisRunHasOffered) {
  ProgressPlate* p = Track(0, 1);
  ASSERT_NE(p, nullptr);
  int plain = -1;
  // Stops at the first empty slot, since the loop runs only while plain is negative; -1 afterwards
  // means that the map has none.
  for (size_t i = 0; i < gm->progressSlots.size() && plain < 0; ++i)
    if (gm->progressSlots[i].typeSlot == ProgressSlotMap::TypeSlot::Empty) plain = int(i);
  ASSERT_GE(plain, 0);
  // The first two offers pay the lowest amount, each later one moves a step up, and the last
  // amount repeats: offer 3 pays giftEmpty_1, offers 7 and 8 both pay giftEmpty_5.
  const int32_t want[] = {gm->giftEmpty_0, gm->giftEmpty_0, gm->giftEmpty_1, gm->giftEmpty_2, gm->giftEmpty_3,
                          gm->giftEmpty_4, gm->giftEmpty_5, gm->giftEmpty_5};
  for (int n = 0; n < 8; ++n) {
    // The same slot is asked each time, so a rising amount can come only from the count of offers
    // and not from the slot's place on the track.
    p->slots[size_t(plain)]->ShowAward();
    EXPECT_EQ(offer->currentCount, want[n]) << "offer " << n + 1;
    EXPECT_FALSE(On(offer->buttonCancel)) << "a plain slot cannot be declined";
  }
  Progress::Coins(0);
  offer->BT_Click();
  EXPECT_EQ(Progress::Coins(), gm->giftEmpty_5);
}

TEST_F(ProgressFlow, ATrailOfferWithEveryTrailOwnedIsACoinOffer) {
  // Leaves no trail to give, so the offer has to turn into coins.
  qe::PlayerPrefs::SetInt("unloked_skin_trail", int32_t(gm->trails.size()));
  qe::PlayerPrefs::SetInt("skin_trail_1", 1);
  mm->winMenu->Show();
  offer->Show();
  offer->ProgressUpdate(ProgressAwardMenu::TypeGift::Trails, gm->giftCoins);
  EXPECT_EQ(offer->iconAward.get()->sprite, gm->bigCoins);
  EXPECT_TRUE(On(offer->iconCoin));
  EXPECT_TRUE(On(offer->buttonCancel));
  Progress::Coins(0);
  // Called directly, without showing an advertisement; with every trail owned it pays giftCoins.
  gm->AdsGrabRewardTrail();
  EXPECT_EQ(Progress::Coins(), gm->giftCoins);
}

}  // namespace
