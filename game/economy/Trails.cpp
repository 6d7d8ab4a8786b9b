/*
 * Sells and hands out trails, and keeps the shop, its tiles and its buttons showing the state held
 * in Progress. Buying in ShopMenu takes the coins and opens the new-trail panel; NewAccessory
 * unlocks the trail when that panel is enabled, then refreshes the tiles and an open shop. A
 * discount works alike: NewDiscount draws it on being enabled and stores it in the game manager,
 * where ShopMenu::ManualUpdate reads it to set the price that BT_Unlock charges. Changes are
 * stored first and shown afterwards, by ManualUpdate messages sent to each component of a type.
 */
#include "game/economy/Trails.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/ads/AdsManager.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Coins.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/Progress.h"
#include "game/screens/MenuManager.h"
#include "game/services/FirebaseManager.h"

namespace {

void SetOn(const qe::ObjRef& ref, bool on) {
  // Comparing first keeps repeated refreshes from setting an unchanged object active or inactive
  // again.
  if (qe::GameObject* go = ref.get(); go && go->activeSelf() != on) go->SetActive(on);
}

void Click() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
}

void RefreshAll(const char* type) {
  if (const qe::TypeInfo* t = qe::FindType(type))
    for (qe::Component* c : qe::FindObjectsOfType(t)) c->gameObject()->SendMessage("ManualUpdate", {}, false);
}

// The trail that would unlock next, or -1 when every trail is owned.
int32_t NextTrail() {
  const GameManager* gm = GameManager::instance.get();
  const int32_t next = Progress::PreviewNextSkin("trail");
  // With six catalogue entries, 1 to 5 are valid and 6 gives -1. A result of 0 or more also proves
  // that the game manager exists, and callers use it without testing again.
  return gm && next >= 1 && size_t(next) < gm->trails.size() ? next : -1;
}

// ShopMenu must stay out of this list: its ManualUpdate ends by calling this function, so the two
// would call each other without end.
void RefreshButtons() {
  RefreshAll("Coins");
  RefreshAll("ButtonTrails");
  RefreshAll("ButtonWheel");
}

}  // namespace

// ---- ShopMenu

void ShopMenu::Show() {
  Menu::Show();
  SoundManager::PlaySfx("MoveIn", 0.3f, "sound", false, 2);
  // fromShops stays false because the base Show has just run and the longer list contains the
  // trail shop, which could then be reported as its own origin.
  economy::ReportVisitFrom("TrailMenu");
}

void ShopMenu::ManualUpdate() {
  const GameManager* gm = GameManager::instance.get();
  const int32_t next = NextTrail();
  SetOn(newItemPrice, false);
  _trails = 0;
  // The badge goes by the full price, not the discounted one, and needs more than that price: at
  // 1,000 a balance of 1,000 shows nothing and 1,001 shows it.
  if (next >= 0 && gm->trails[size_t(next)].price < Progress::Coins()) {
    ++_trails;
    SetOn(newItemPrice, true);
  }
  const std::string font = LocalisationManager::CurrentFont();
  auto set = [&](const qe::Ref<qe::Text>& ref, const std::string& text) {
    if (qe::Text* t = ref.get()) {
      t->font = font;
      t->text = text;
    }
  };
  if (next >= 0) {
    SetOn(buttons, true);
    SetOn(unlockRandom, true);
    SetOn(unlockAllText, false);
    if (qe::Image* i = nextIcon.get()) i->sprite = gm->trails[size_t(next)].icon;
    const float discountNow = gm->currDiscount;
    _price = float(gm->trails[size_t(next)].price);
    // BT_Unlock charges this stored value, so ManualUpdate has to run after a change of discount
    // or of next trail and before the purchase.
    _newPrice = Discounted(_price, discountNow);
    // Counts 0 to 3 are shown as a fraction of 5. From 4 on the count is dropped, the same point
    // at which BT_UnlockAds asks for "skinGet".
    const int32_t ads = Progress::AdsCount();
    set(unlockAdsText, ads < 4 ? LocalisationManager::GetValue("unlockSkinCount") + " " + std::to_string(ads) + "/5"
                               : LocalisationManager::GetValue("unlockSkinCount"));
    if (discountNow > 0) {
      set(getDiscountText, LocalisationManager::GetValue("getNewDiscount"));
      SetOn(discount, true);
      char buf[32];
      // The %g format drops needless zeros: 2.5 is shown as -2.5% and 5 as -5%.
      std::snprintf(buf, sizeof buf, "%g", double(discountNow));
      set(discountText, std::string("-") + buf + "%");
      SetOn(price, false);
      SetOn(priceOld, true);
      SetOn(priceNew, true);
      set(priceOldText, economy::FormatCoins(std::llround(_price)));
      set(priceNewText, economy::FormatCoins(std::llround(_newPrice)));
    } else {
      // Each branch sets both price layouts, since the other one may still be on from the last
      // refresh.
      SetOn(price, true);
      SetOn(priceOld, false);
      SetOn(priceNew, false);
      set(priceText, economy::FormatCoins(std::llround(_price)));
      SetOn(discount, false);
      set(discountText, "");
      set(getDiscountText, LocalisationManager::GetValue("discount"));
    }
  } else {
    // The stored prices keep their old values here, which is why BT_Unlock asks NextTrail before
    // it looks at the price.
    SetOn(buttons, false);
    SetOn(unlockRandom, false);
    SetOn(unlockAllText, true);
  }
  RefreshButtons();
}

void ShopMenu::BT_Close() {
  Menu::Hide();
  Click();
  SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2);
}

void ShopMenu::BT_Unlock() {
  GameManager* gm = GameManager::instance.get();
  // A balance equal to the price is enough. A refused purchase gives the click sound and changes
  // nothing.
  if (!gm || NextTrail() < 0 || _newPrice > float(Progress::Coins())) {
    Click();
    return;
  }
  const int32_t cost = int32_t(_newPrice);
  economy::AddCoins(-int64_t(cost));
  if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->SpendCoins(cost, "skin", "TrailMenu");
  // The discount is good for one purchase. It is cleared before UnlockSkin, whose ManualUpdate
  // then prices the following trail in full.
  gm->currDiscount = 0;
  UnlockSkin();
}

void ShopMenu::BT_UnlockAds() {
  // The advertisement started at a count of 4 is the one that asks for the trail; those started at
  // 0 to 3 ask for "skinCount". The count itself is not changed here.
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowRewardedVideo(Progress::AdsCount() > 3 ? "skinGet" : "skinCount");
}

void ShopMenu::BT_Discount() {
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowRewardedVideo("discount");
}

void ShopMenu::UnlockSkin() {
  MenuManager* mm = MenuManager::instance.get();
  qe::GameObject* panel = mm ? mm->newAccessory.get() : nullptr;
  if (NextTrail() < 0) {
    qe::Log::Warn("Shop: every trail is owned; no new-trail panel");
  } else if (panel) {
    if (panel->activeSelf()) panel->SetActive(false);  // a second unlock opens the panel afresh
    // Switching the panel on is what unlocks the trail, in NewAccessory::OnEnable. If there is no
    // panel, the shop is only refreshed.
    panel->SetActive(true);
  }
  ManualUpdate();
}

void ShopMenu::GetDiscount() {
  SoundManager::PlaySfx("reward", 1.0f, "sound", false, 1);
  if (qe::GameObject* plate = discountPlate.get()) {
    // NewDiscount draws its percentage in OnEnable, so a plate that is already open must go off
    // and on to give a new one.
    if (plate->activeSelf()) plate->SetActive(false);
    plate->SetActive(true);
  }
  ManualUpdate();
}

void ShopMenu::Describe(qe::Reflect<ShopMenu> r) {
  QE_FIELD(r, buttons);
  QE_FIELD(r, unlockAllText);
  QE_FIELD(r, unlockRandom);
  QE_FIELD(r, discount);
  QE_FIELD(r, discountText);
  QE_FIELD(r, price);
  QE_FIELD(r, priceText);
  QE_FIELD(r, priceOld);
  QE_FIELD(r, priceOldText);
  QE_FIELD(r, priceNew);
  QE_FIELD(r, priceNewText);
  QE_FIELD(r, unlockAdsText);
  QE_FIELD(r, getDiscountText);
  QE_FIELD(r, nextIcon);
  QE_FIELD(r, discountPlate);
  QE_FIELD(r, newItemPrice);
  QE_FIELD(r, unlockButton);
  QE_FIELD(r, discountButton);
  QE_FIELD(r, adsButton);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, BT_Unlock);
  QE_METHOD(r, BT_UnlockAds);
  QE_METHOD(r, BT_Discount);
  QE_METHOD(r, UnlockSkin);
  QE_METHOD(r, GetDiscount);
}

// ---- NewAccessory

void NewAccessory::OnEnable() {
  SoundManager::PlaySfx("reward", 1.0f, "sound", false, 1);
  const GameManager* gm = GameManager::instance.get();
  if (!gm || NextTrail() < 0) {  // nothing left to unlock: the count is not raised past the catalogue
    gameObject()->SetActive(false);
    return;
  }
  // NextTrail was tested first because this call moves the unlock on, and its result indexes the
  // catalogue on the next line.
  currSkin = Progress::UnlockNextSkin("trail");
  if (qe::Image* i = icon.get()) i->sprite = gm->trails[size_t(currSkin)].icon;
  // Marks the trail as not yet worn; BT_Use and TrailShop::BT_Click take that back with
  // SetSkinUsed.
  Progress::SetSkinNotUsed("trail", currSkin);
  RefreshAll("TrailShop");
  MenuManager* mm = MenuManager::instance.get();
  // Comes after the unlock, so an open shop moves on to the following trail. A closed shop is left
  // alone.
  if (Menu* shop = mm ? mm->trailMenu.get() : nullptr; shop && shop->onScene)
    shop->gameObject()->SendMessage("ManualUpdate", {}, false);
}

void NewAccessory::BT_Use() {
  Click();
  Progress::CurrentTrail(currSkin);
  Progress::SetSkinUsed("trail", currSkin);
  RefreshAll("TrailShop");
  gameObject()->SetActive(false);
  RefreshButtons();
  RefreshAll("TrailShop");
}

// Declining only leaves the worn trail as it is: the new one was unlocked when the panel opened
// and stays owned.
void NewAccessory::BT_Cancel() {
  Click();
  RefreshAll("TrailShop");
  gameObject()->SetActive(false);
  RefreshButtons();
  RefreshAll("TrailShop");
}

void NewAccessory::Describe(qe::Reflect<NewAccessory> r) {
  QE_FIELD(r, icon);
  QE_METHOD(r, BT_Use);
  QE_METHOD(r, BT_Cancel);
}

// ---- NewDiscount

float NewDiscount::DiscountFor(float r) {
  // Running upper bounds for a number from 0 to 100, paired by index with kPercent, so both arrays
  // must keep the same length and the bounds must rise. The first bound not below r wins: 50 is
  // past 39.11 but within 57.12 and gives 10. Each band is as wide as its chance in percent, and
  // what lies above 99.83 gives 90.
  static constexpr float kUpper[] = {18.53f, 39.11f, 57.12f, 67.41f, 75.13f, 81.31f, 86.45f, 90.13f, 92.7f,
                                     94.07f, 95.21f, 96.14f, 97.0f,  97.79f, 98.53f, 99.08f, 99.53f, 99.83f};
  static constexpr float kPercent[] = {2.5f, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85};
  for (size_t i = 0; i < std::size(kUpper); ++i) {
    // The 75 % band's lower bound is compared in double precision.
    if (i == 15 && double(r) <= 98.53) continue;
    if (r <= kUpper[i]) return kPercent[i];
  }
  return 90;
}

float NewDiscount::GetDiscount() { return DiscountFor(qe::Random::Stream("discount").Range(0.0f, 100.0f)); }

void NewDiscount::OnEnable() {
  GameManager* gm = GameManager::instance.get();
  const float d = GetDiscount();
  // Each opening replaces the discount held before, even with a smaller one.
  if (gm) gm->currDiscount = d;
  if (qe::Text* t = discountText.get()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g%%", double(d));
    t->text = buf;
  }
  SoundManager::PlaySfx("award", 1.0f, "sound", false, 1);
}

void NewDiscount::BT_Close() {
  Click();
  gameObject()->SetActive(false);
  MenuManager* mm = MenuManager::instance.get();
  // The shop recalculates its price from the stored discount once the plate is closed.
  if (Menu* shop = mm ? mm->trailMenu.get() : nullptr) shop->gameObject()->SendMessage("ManualUpdate", {}, false);
}

void NewDiscount::Describe(qe::Reflect<NewDiscount> r) {
  QE_FIELD(r, discountText);
  QE_METHOD(r, BT_Close);
}

// The picture is a child, so the marker itself stays on and checks again each time its screen opens.
void NewPlate::OnEnable() {
  // Any value other than 1 counts as locked and shows the children.
  const bool locked = Progress::LoadLevel(stage, level, "open") != 1;
  for (int i = 0; i < gameObject()->childCount(); ++i)
    if (qe::GameObject* c = gameObject()->GetChild(i)) c->SetActive(locked);
}

void NewPlate::Describe(qe::Reflect<NewPlate> r) {
  QE_FIELD(r, stage);
  QE_FIELD(r, level);
}

// ---- TrailShop

void TrailShop::Awake() {
  costumeNumber = 0;
  // The digits of the name form the number, so "Trail (7)" gives 7 and a name without digits gives
  // 0, the "no trail" tile. Digits stop counting once the number reaches 100000, which keeps it at
  // 999999 or less and clear of overflow.
  for (char c : gameObject()->name)
    if (c >= '0' && c <= '9' && costumeNumber < 100000) costumeNumber = costumeNumber * 10 + (c - '0');
}

void TrailShop::Start() {
  const GameManager* gm = GameManager::instance.get();
  if (!gm || costumeNumber < 0 || size_t(costumeNumber) >= gm->trails.size()) {
    qe::Log::Warn("Trails: item " + gameObject()->name + " names no trail of the catalogue");
    return;
  }
  if (qe::Image* i = icon.get()) i->sprite = gm->trails[size_t(costumeNumber)].icon;
}

// One tile coming on refreshes every tile found, not just itself.
void TrailShop::OnEnable() { RefreshAll("TrailShop"); }

void TrailShop::ManualUpdate() {
  qe::Button* b = selfButton.get();
  // Tile 0 stands for no trail and is never locked. A locked tile returns early with its markers
  // off and its button dead, so BT_Click needs no ownership test.
  if (costumeNumber != 0 && Progress::GetSkinUnlocked("trail", costumeNumber) != 1) {
    SetOn(locker, true);
    if (b) b->interactable = false;
    SetOn(newItem, false);
    SetOn(currentItem, false);
    return;
  }
  const bool inUse = Progress::CurrentTrail() == costumeNumber;
  SetOn(currentItem, inUse);
  if (b) b->interactable = !inUse;
  SetOn(locker, false);
  SetOn(newItem, Progress::GetSkinUsed("trail", costumeNumber) == 1);
}

void TrailShop::BT_Click() {
  Click();
  Progress::CurrentTrail(costumeNumber);
  Progress::SetSkinUsed("trail", costumeNumber);
  SetOn(currentItem, true);
  if (qe::Button* b = selfButton.get()) b->interactable = false;
  RefreshButtons();
  // The choice is already stored, so the tile worn before loses its marker and can be clicked
  // again.
  RefreshAll("TrailShop");
}

void TrailShop::Describe(qe::Reflect<TrailShop> r) {
  QE_FIELD(r, selfButton);
  QE_FIELD(r, icon);
  QE_FIELD(r, locker);
  QE_FIELD(r, newItem);
  QE_FIELD(r, currentItem);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Click);
}

// ---- ButtonTrails

void ButtonTrails::Awake() { ani = GetComponent<qe::Animator>(); }

void ButtonTrails::ManualUpdate() {
  const GameManager* gm = GameManager::instance.get();
  bool badge = false;
  if (gm) {
    // The search starts at 1 to pass over "no trail" and stops at the first trail marked as new.
    // The badge has a second cause below, the same price test that ShopMenu uses for newItemPrice.
    for (size_t i = 1; i < gm->trails.size() && !badge; ++i) badge = Progress::GetSkinUsed("trail", int32_t(i)) == 1;
    const int32_t next = NextTrail();
    if (next >= 0 && gm->trails[size_t(next)].price < Progress::Coins()) badge = true;
  }
  SetOn(newItem, badge);
}

void ButtonTrails::BT_Click() {
  Click();
  MenuManager* mm = MenuManager::instance.get();
  if (Menu* shop = mm ? mm->trailMenu.get() : nullptr) shop->Show();
}

void ButtonTrails::Animate() {
  if (qe::Animator* a = ani.get()) a->Play("vibe");
}

void ButtonTrails::Describe(qe::Reflect<ButtonTrails> r) {
  QE_FIELD(r, newItem);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Click);
  QE_METHOD(r, Animate);
}

// ---- TrailAnimal

void TrailAnimal::ManualUpdate() {
  for (const qe::ObjRef& t : trails) SetOn(t, false);
  const int32_t current = Progress::CurrentTrail();
  // With everything off first, at most one trail is on. Trail 0, or a number beyond this animal's
  // list, leaves it with none.
  if (current > 0 && size_t(current) < trails.size()) SetOn(trails[size_t(current)], true);
}

void TrailAnimal::Describe(qe::Reflect<TrailAnimal> r) {
  QE_FIELD(r, trails);
  QE_METHOD(r, ManualUpdate);
}
