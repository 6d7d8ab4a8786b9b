// The skin shop, the new-trail panel, the discount plate, the trail items and the trails on the
// animals, driven through the whole game headless.
#include <gtest/gtest.h>

#include "flows/economy_support.h"
#include "game/economy/Coins.h"
#include "game/economy/Trails.h"
#include "game/level/Universe.h"
#include "game/progress/Progress.h"

using namespace economy_test;

namespace {

// Pairs such as 18.53 and 18.54 pin both sides of a bound: the first still gives 2.5, the second
// already gives 5. The ends of the range are covered too, 0 giving 2.5 and 100 giving 90.
TEST(DiscountDraw, EachBoundFallsInTheLowerBand) {
  const std::pair<float, float> cases[] = {{0.0f, 2.5f},   {18.53f, 2.5f},  {18.54f, 5},    {39.11f, 5},  {57.12f, 10},
                                           {67.41f, 15},   {75.13f, 20},    {81.31f, 25},   {86.45f, 30}, {90.13f, 35},
                                           {92.7f, 40},    {94.07f, 45},    {95.21f, 50},   {96.14f, 55}, {97.0f, 60},
                                           {97.79f, 65},   {98.53f, 70},    {98.54f, 75},   {99.08f, 75}, {99.53f, 80},
                                           {99.83f, 85},   {99.84f, 90},    {100.0f, 90}};
  for (const auto& [r, d] : cases) EXPECT_EQ(NewDiscount::DiscountFor(r), d) << r;
}

// Adds the trail shop to the booted game and opens it the way a player does, through the HUD's
// button.
class TrailsFlow : public EconomyFlow {
 public:
  void SetUp() override {
    EconomyFlow::SetUp();
    shop = dynamic_cast<ShopMenu*>(mm->trailMenu.get());
    ASSERT_NE(shop, nullptr);
  }
  void OpenShop() {
    mm->HUDMenu->Show();
    h->Step(2);
    ASSERT_TRUE(h->Tap("Canvas/HUDMenu/Trails"));
    h->StepSeconds(0.5);
    ASSERT_TRUE(shop->onScene);
  }
  std::string Text(const qe::Ref<qe::Text>& t) { return t.get()->text; }
  // Looks at the whole hierarchy, so an object that is active itself but sits under a hidden
  // parent counts as off.
  bool On(const qe::ObjRef& o) { return o.get() && o.get()->activeInHierarchy(); }
  ShopMenu* shop = nullptr;
};

TEST_F(TrailsFlow, AFreshGameUnlocksNothingAndDrawsNoDiscountAtStart) {
  EXPECT_EQ(qe::PlayerPrefs::GetInt("unloked_skin_trail"), 0);
  EXPECT_EQ(gm->currDiscount, 0);
  EXPECT_FALSE(mm->newAccessory.get()->activeSelf());
  OpenShop();
  for (int i = 1; i <= 12; ++i)
    EXPECT_TRUE(h->Find("Canvas/ShopMenu/Panel/Grid/Trail" + std::to_string(i) + "/Lock")) << i;
  EXPECT_TRUE(h->Find("Canvas/ShopMenu/Panel/Grid/Trail0/Current"));
  // The price shown belongs to the next trail to buy, which is index 1 in a new game.
  EXPECT_EQ(Text(shop->priceText), economy::FormatCoins(gm->trails[1].price));
}

TEST_F(TrailsFlow, ADiscountedPriceIsShownRoundedAndChargedTruncated) {
  // 999 less 2.5 % is 974.025: shown 974, charged 974, but 974 coins are not enough for it.
  const std::tuple<int32_t, const char*, int32_t, int32_t> cases[] = {{999, "974", 974, 975}, {1000, "975", 975, 975}};
  for (const auto& [price, shown, charged, before] : cases) {
    // The index is asked for on each pass, because the purchase in the first pass makes a
    // different trail the next one.
    gm->trails[size_t(Progress::PreviewNextSkin("trail"))].price = price;
    // Has to be set again for each case, since a purchase uses the discount up and leaves it at 0.
    gm->currDiscount = 2.5f;
    Progress::Coins(before);
    OpenShop();
    EXPECT_EQ(Text(shop->priceOldText), economy::FormatCoins(price));
    EXPECT_EQ(Text(shop->priceNewText), shown);
    EXPECT_EQ(Text(shop->discountText), "-2.5%");
    ASSERT_TRUE(h->Tap("Canvas/ShopMenu/Panel/Buttons/Buy"));
    h->Step(2);
    // At 999 the player keeps 975 - 974 = 1 coin; at 1000 the charge is exactly 975 and nothing is
    // left.
    EXPECT_EQ(Progress::Coins(), before - charged) << price;
    EXPECT_EQ(gm->currDiscount, 0);
    // The new-trail panel and then the shop are closed so that the next pass can open the shop
    // from the HUD again.
    ASSERT_TRUE(h->Tap("Canvas/NewAccessory/Plate/Later"));
    h->Step(2);
    shop->Hide();
  }
  EXPECT_EQ(qe::PlayerPrefs::GetInt("unloked_skin_trail"), 2);
}

TEST_F(TrailsFlow, ABoughtTrailIsUsedAndFollowsTheAnimalsOfTheNextLevel) {
  Progress::Coins(5000);
  OpenShop();
  ASSERT_TRUE(h->Tap("Canvas/ShopMenu/Panel/Buttons/Buy"));
  h->Step(2);
  EXPECT_EQ(Progress::Coins(), 5000 - gm->trails[1].price);
  ASSERT_TRUE(mm->newAccessory.get()->activeSelf());
  EXPECT_EQ(qe::PlayerPrefs::GetInt("skin_trail_1"), 1);
  EXPECT_TRUE(h->Find("Canvas/HUDMenu/Trails/New")) << "new and not yet used: the badge";
  ASSERT_TRUE(h->Tap("Canvas/NewAccessory/Plate/Use"));
  h->Step(2);
  EXPECT_EQ(Progress::CurrentTrail(), 1);
  EXPECT_TRUE(h->Find("Canvas/ShopMenu/Panel/Grid/Trail1/Current"));
  EXPECT_FALSE(h->Find("Canvas/ShopMenu/Panel/Grid/Trail1/Lock"));
  ASSERT_TRUE(h->Tap("Canvas/ShopMenu/Panel/Close"));
  // The level is loaded by a direct call below, so the test puts the open screens away itself.
  mm->HUDMenu->Hide();
  mm->mainMenu->Hide();
  gm->LoadLevel(1);
  ASSERT_TRUE(h->StepUntil([] { return bool(Universe::instance); }, 300));
  // A few more steps after the level appears, before its animals are searched for their trails.
  h->Step(5);
  qe::GameObject* owl = h->Find("Owl");
  ASSERT_NE(owl, nullptr);
  EXPECT_NE(h->Find("Owl/Trails/Trail1"), nullptr);
  EXPECT_EQ(h->Find("Owl/Trails/Trail2"), nullptr);
}

TEST_F(TrailsFlow, WithNoTrailInUseNoAnimalWearsOne) {
  gm->LoadLevel(1);
  ASSERT_TRUE(h->StepUntil([] { return bool(Universe::instance); }, 300));
  h->Step(5);
  // A path below a missing owl would find nothing either, so the owl must be there for its empty
  // results to mean anything.
  ASSERT_NE(h->Find("Owl"), nullptr);
  for (const char* animal : {"Owl", "Elephant"}) {
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(h->Find(std::string(animal) + "/Trails/Trail" + std::to_string(i)), nullptr);
  }
}

TEST_F(TrailsFlow, TheLastTrailHidesTheBuyButtonsAndALateSkinGiftUnlocksNothing) {
  // Leaves exactly one trail to buy. Index 0 is not counted as an unlock, so owning them all reads
  // as size - 1, the value expected after the purchase.
  qe::PlayerPrefs::SetInt("unloked_skin_trail", int32_t(gm->trails.size()) - 2);
  Progress::Coins(100000);
  OpenShop();
  ASSERT_TRUE(h->Tap("Canvas/ShopMenu/Panel/Buttons/Buy"));
  h->Step(2);
  ASSERT_TRUE(h->Tap("Canvas/NewAccessory/Plate/Later"));
  h->Step(2);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("unloked_skin_trail"), int32_t(gm->trails.size()) - 1);
  EXPECT_FALSE(On(shop->buttons));
  EXPECT_TRUE(On(shop->unlockAllText));
  gm->AdsSkin(1);  // a late "skinGet"
  h->Step(2);
  // The gift must not push the count past the last index, and no new-trail panel may open for it.
  EXPECT_EQ(qe::PlayerPrefs::GetInt("unloked_skin_trail"), int32_t(gm->trails.size()) - 1);
  EXPECT_FALSE(mm->newAccessory.get()->activeSelf());
}

TEST_F(TrailsFlow, TheDiscountGiftDrawsADiscountThatTheShopShows) {
  OpenShop();
  gm->AdsDiscount();
  h->Step(2);
  // The test does not fix which discount is drawn, so it asks only for one above zero; the lowest
  // band gives 2.5.
  EXPECT_GT(gm->currDiscount, 0);
  EXPECT_TRUE(h->Find("Canvas/ShopMenu/Panel/DiscountPlate"));
  // The plate is closed first, then the shop is checked for the reduced price.
  ASSERT_TRUE(h->Tap("Canvas/ShopMenu/Panel/DiscountPlate/Plate/Ok"));
  h->Step(2);
  EXPECT_TRUE(On(shop->priceNew));
  EXPECT_TRUE(On(shop->discount));
}

}  // namespace
