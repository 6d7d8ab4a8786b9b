/*
 * Keeps the coin displays in step with the balance stored in Progress. A change goes through
 * AddCoins, which only stores the number, so the caller must then call RefreshCoins or a counter's
 * ManualUpdate before the screen shows it. The refresh finds components by registered type name
 * and sends them ManualUpdate, which reads the stored state again. The shop rows start rewarded
 * advertisements and add no coins themselves.
 */
#include "game/economy/Coins.h"

#include <cstdlib>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/core/GameObject.h"
#include "game/ads/AdsManager.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/Progress.h"
#include "game/screens/MenuManager.h"
#include "game/services/FirebaseManager.h"

namespace economy {

void ReportVisitFrom(const char* screen, bool fromShops) {
  MenuManager* mm = MenuManager::instance.get();
  FirebaseManager* fm = FirebaseManager::instance.get();
  if (!mm || !fm) return;
  // Order decides the answer: the first entry whose menu is on scene is reported, and only that
  // one. The wheel and trail shop must stay last, because a count of 3 is how they are left out
  // when fromShops is false.
  const std::pair<const char*, qe::Ref<Menu> MenuManager::*> from[] = {{"WinMenu", &MenuManager::winMenu},
                                                                       {"LevelsMenu", &MenuManager::levelsMenu},
                                                                       {"StageMenu", &MenuManager::stageMenu},
                                                                       {"WheelMenu", &MenuManager::wheelMenu},
                                                                       {"TrailMenu", &MenuManager::trailMenu}};
  const size_t count = fromShops ? std::size(from) : 3;
  for (size_t i = 0; i < count; ++i)
    if (Menu* m = (mm->*from[i].second).get(); m && m->onScene) {
      fm->ReportScreenVisit(screen, from[i].first);
      return;
    }
}

std::string FormatCoins(int64_t value) {
  if (value == 0) return "";
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is still to come: 1234567 has seven
    // digits, so commas precede index 1 (six left) and index 4 (three left), giving 1,234,567. The
    // sign is added afterwards, so it never counts as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

void AddCoins(int64_t delta) {
  // The sum is made in 64 bits so that it can pass the 32-bit limits and be clamped; a balance of
  // 2,147,483,000 plus 1,000 stores 2,147,483,647.
  int64_t sum = int64_t(Progress::Coins()) + delta;
  if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
  Progress::Coins(int32_t(sum));
}

namespace {
void RefreshAll(const char* type) {
  if (const qe::TypeInfo* t = qe::FindType(type))
    for (qe::Component* c : qe::FindObjectsOfType(t)) c->gameObject()->SendMessage("ManualUpdate", {}, false);
}
}  // namespace

void RefreshCoins() {
  RefreshAll("Coins");
  RefreshAll("ADSCoins");
  RefreshShops();
}

// Where a ShopMenu is found, its ManualUpdate also refreshes the counters, the trail buttons and
// the wheel buttons.
void RefreshShops() { RefreshAll("ShopMenu"); }

}  // namespace economy

void Coins::OnEnable() { ManualUpdate(); }

void Coins::ManualUpdate() {
  qe::Text* t = coins.get();
  if (!t) return;
  const int32_t balance = Progress::Coins();
  // FormatCoins gives an empty string for 0, so zero is written here; a negative balance is shown
  // as 0 too.
  t->text = balance <= 0 ? "0" : economy::FormatCoins(balance);
}

void Coins::Blink() {
  if (qe::Animator* a = animator.get()) a->SetTrigger("blink");
}

void Coins::Describe(qe::Reflect<Coins> r) {
  QE_FIELD(r, coins);
  QE_FIELD(r, animator);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, Blink);
}

void FxUICoin::End() {
  for (qe::GameObject* go : qe::FindObjectsWithTag("Coins"))
    if (auto* counter = go->GetComponent<Coins>()) counter->ManualUpdate();
  qe::Destroy(gameObject(), 1);
}

void FxUICoin::Describe(qe::Reflect<FxUICoin> r) {
  QE_FIELD(r, ani);
  QE_FIELD(r, isBig);
  QE_METHOD(r, Big);
  QE_METHOD(r, End);
}

void CoinsShopMenu::Show() {
  Menu::Show();
  if (qe::GameObject* a = ads.get()) a->SetActive(false);
  SoundManager::PlaySfx("MoveIn", 0.3f, "sound", false, 2);
  economy::ReportVisitFrom("CoinsShop", true);
}

void CoinsShopMenu::BT_Close() {
  Menu::Hide();
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
  SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2);
}

void CoinsShopMenu::Describe(qe::Reflect<CoinsShopMenu> r) {
  QE_FIELD(r, ads);
  QE_METHOD(r, BT_Close);
}

void ADSCoins::ManualUpdate() {
  GameManager* gm = GameManager::instance.get();
  // The sign is tested before the cast, since a negative id would turn into a huge size_t.
  if (!gm || id < 0 || size_t(id) >= gm->adsCoins.size()) return;  // a row the table has no entry for
  const ADSCoinsMap::ADSCoins& row = gm->adsCoins[size_t(id)];
  if (qe::Text* t = value.get()) t->text = economy::FormatCoins(row.value);
  if (qe::Image* i = icon.get()) i->sprite = row.icon;
  qe::Text* p = price.get();
  if (!p) return;
  p->font = LocalisationManager::CurrentFont();
  // The id is both the table index and the kind of offer. Rows 0 and 1 get a label here, row 1
  // with its count, such as 2/3; a higher id keeps its authored price text.
  if (id == 0) p->text = LocalisationManager::GetValue("getFreeCoins");
  if (id == 1) p->text = LocalisationManager::GetValue("getFreeCoins") + ": " + std::to_string(Progress::RewardedAds1Count()) + "/3";
}

void ADSCoins::BT_Buy() {
  AdsManager* ads = AdsManager::instance.get();
  if (!ads) return;
  if (id == 0) ads->ShowRewardedVideo("freeCoins_1");
  if (id == 1) ads->ShowRewardedVideo("freeCoins_3");
}

void ADSCoins::Describe(qe::Reflect<ADSCoins> r) {
  QE_FIELD(r, id);
  QE_FIELD(r, price);
  QE_FIELD(r, value);
  QE_FIELD(r, icon);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Buy);
}

void ButtonCoinsShop::BT_Click() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
  MenuManager* mm = MenuManager::instance.get();
  if (Menu* shop = mm ? mm->GetScreen("CoinsShopMenu") : nullptr) shop->Show();
}

void ButtonCoinsShop::Describe(qe::Reflect<ButtonCoinsShop> r) { QE_METHOD(r, BT_Click); }
