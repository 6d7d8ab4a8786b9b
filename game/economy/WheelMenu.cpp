/*
 * Runs the wheel of fortune from payment to prize. BT_Rotate and BT_RotateFreeSpin settle the cost
 * and call Rotate, which draws the slot first and only then animates towards it; End straightens
 * an inexact stop and ActivateButtons pays. These steps hand over currentSlot, neededRotation and
 * variant, so they depend on running in that order. The locker object is on from Rotate until
 * ActivateButtons and also keeps the idle rotation out. WheelField paints its picture from the
 * same wheelSlots list that the prize is read from, and ButtonWheel opens the menu.
 */
#include "game/economy/WheelMenu.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Tween.h"
#include "game/ads/AdsManager.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Coins.h"
#include "game/economy/RewardGUI.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/Progress.h"
#include "game/screens/MenuManager.h"
#include "game/services/FirebaseManager.h"

namespace {

void SetOn(const qe::ObjRef& ref, bool on) {
  // OnRepaint calls this again and again, so an object already in the wanted state is left alone.
  if (qe::GameObject* go = ref.get(); go && go->activeSelf() != on) go->SetActive(on);
}

// Joins all digits of the name: "Field 12" gives 12, a name without digits 0. No digit is added
// once n reaches 100000, so the result stays below a million and cannot overflow.
int32_t NameDigits(const std::string& name) {
  int32_t n = 0;
  for (char c : name)
    if (c >= '0' && c <= '9' && n < 100000) n = n * 10 + (c - '0');
  return n;
}

void RefreshAll(const char* type) {
  if (const qe::TypeInfo* t = qe::FindType(type))
    for (qe::Component* c : qe::FindObjectsOfType(t)) c->gameObject()->SendMessage("ManualUpdate", {}, false);
}

}  // namespace

// The bounds are cumulative, so a band's width is its chance in percent: identity 1 has 48.86 -
// 7.28 = 41.58. The first bound not below r wins: 50 passes 7.28 and 48.86 and gives 2. Above
// 97.29 the answer is 9.
int32_t WheelMenu::IdentityFor(float r) {
  static constexpr float kUpper[] = {7.28f, 48.86f, 73.12f, 77.97f, 80.57f, 81.05f, 81.54f, 91.28f, 97.29f};
  for (int32_t i = 0; i < 9; ++i)
    if (r <= kUpper[i]) return i;
  return 9;
}

std::string WheelMenu::WaitText() {
  const auto left = Progress::GetTimer("spin");
  if (left.count() <= 0) return "";
  const long long s = std::chrono::duration_cast<std::chrono::seconds>(left).count();
  char buf[32];
  // 3725 seconds give "01:02:05". Callers take an empty string as "free turn ready", so a running
  // wait must yield some text, even "00:00:00".
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

void WheelMenu::Show() {
  Menu::Show();
  StartAnimation();
  Labels();
  economy::ReportVisitFrom("WheelMenu");
}

void WheelMenu::OnDisable() {
  // The idle rotation loops without end, so it has to be killed when the menu goes off.
  if (qe::GameObject* w = wheel.get()) qe::Tweens::Kill(w);
}

void WheelMenu::Labels() {
  const int32_t spins = Progress::Spins();
  SetOn(coinIcon, spins <= 0);
  SetOn(spinIcon, spins > 0);
  SetOn(newItemCollected, spins > 0);
  qe::Text* t = spinText.get();
  if (!t) return;
  const GameManager* gm = GameManager::instance.get();
  t->font = LocalisationManager::CurrentFont();
  // The label shows what the next paid turn costs: the coin price without stored spins, otherwise
  // the number of spins left. BT_Rotate makes the same choice.
  t->text = spins <= 0 ? economy::FormatCoins(gm ? gm->spinPrice : 0)
                       : LocalisationManager::GetValue("countSpin") + " x" + std::to_string(spins);
}

void WheelMenu::ManualUpdate() {
  Labels();
  economy::RefreshCoins();
  RefreshAll("ButtonTrails");
  RefreshAll("TrailItem");
  RefreshAll("ButtonWheel");
}

void WheelMenu::OnRepaint() {
  if (qe::Button* b = adsSpin.get()) {
    const AdsManager* ads = AdsManager::instance.get();
    b->interactable = ads && ads->IsRewardedVideoReady();
  }
  const std::string wait = WaitText();
  if (qe::Text* t = timerText.get()) {
    t->font = LocalisationManager::CurrentFont();
    t->text = wait.empty() ? LocalisationManager::GetValue("freeSpin")
                           : LocalisationManager::GetValue("freeSpinTimer") + "\n" + wait;
  }
  // The countdown has no event of its own; asking WaitText at each repaint is what unlocks the
  // button when the wait ends.
  if (qe::Button* b = freeSpin.get()) b->interactable = wait.empty();
  SetOn(newItemFree, wait.empty());
}

void WheelMenu::BT_Rotate() {
  const int32_t spins = Progress::Spins();
  if (spins <= 0) {
    GameManager* gm = GameManager::instance.get();
    const int32_t price = gm ? gm->spinPrice : 0;
    // Coins equal to the price are enough. Stored spins are used up before coins are touched.
    if (Progress::Coins() < price) return;
    economy::AddCoins(-int64_t(price));
    if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->SpendCoins(price, "spin", "WheelMenu");
  } else {
    Progress::Spins(spins - 1);
  }
  Rotate();
  ManualUpdate();
}

void WheelMenu::BT_RotateFreeSpin() {
  if (!WaitText().empty()) return;  // a second tap in the same frame is not a second free turn
  // Set before the turn starts: from here WaitText is no longer empty, which is what stops the
  // second tap.
  Progress::SetTimer("spin", 300);
  ManualUpdate();
  Rotate();
}

void WheelMenu::BT_RotateAds() {
  // Only requests the video, with "spin" as its tag; no turn starts here.
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowRewardedVideo("spin");
}

void WheelMenu::Rotate() {
  qe::GameObject* w = wheel.get();
  if (!w) return;
  SetOn(buttonClose, false);
  // The idle tween writes the same rotation and would fight the turn.
  qe::Tweens::Kill(w);
  if (qe::Animator* s = selector.get()) s->SetTrigger("spin");
  // The draw also stores currentSlot, which ActivateButtons pays later. The animation only shows a
  // result that is already fixed.
  const int32_t slot = int32_t(WhoIsNext());
  SetOn(locker, true);
  currentRotation = w->transform.localRotation();
  neededRotation = float(slot) * angleField;
  variant = qe::Random::Stream("wheel").Range(0, 4);
  SoundManager::PlaySfx("spin", 1.0f, "sound", false, 1);
  // Six full turns plus the slot's angle, in the negative direction. Slot 3 with 36-degree fields
  // needs 108, so the target is -2268. Variant 1 stops about 17.1 degrees short, at -2250.9;
  // variant 0 runs about 18.9 too far, to -2286.9. Other variants stop exactly.
  float target = -2160.0f - neededRotation;
  if (variant == 1) target += angleField / 2.1f;
  if (variant == 0) target -= angleField / 1.9f;
  qe::Ref<WheelMenu> self(this);
  qe::Tweens::To(
      w, [w] { return w->transform.localRotation(); }, [w](float v) { w->transform.SetLocalRotation(v); }, target, 4.0f)
      .SetEase(qe::Ease::OutCubic)
      .OnComplete([self] {
        if (WheelMenu* m = self.get()) m->End();
      });
}

float WheelMenu::WhoIsNext() {
  const float r = qe::Random::Stream("wheel").Range(0.0f, 100.0f);
  // The identity is not a position: GetSlot looks up where the slot with that id sits on the
  // wheel.
  return float(GetSlot(IdentityFor(r)));
}

int32_t WheelMenu::GetSlot(int32_t n) {
  int32_t index = 0;
  if (const GameManager* gm = GameManager::instance.get())
    for (size_t i = 0; i < gm->wheelSlots.size(); ++i)
      if (gm->wheelSlots[i].id == n) index = int32_t(i);
  currentSlot = index;
  return index;
}

void WheelMenu::End() {
  // The callbacks hold a Ref and test it, because they run later, when the menu may be gone.
  qe::Ref<WheelMenu> self(this);
  auto settle = [self] {
    WheelMenu* m = self.get();
    if (!m) return;
    SoundManager::PlaySfx("spinFinish", 1.0f, "sound", false, 1);
    m->Invoke(0.5, [self] {
      if (WheelMenu* w = self.get()) w->ActivateButtons();
    });
  };
  qe::GameObject* w = wheel.get();
  // Only variants 0 and 1 missed the slot's angle, so they get a half-second correction before the
  // finish sound.
  if (w && (variant == 0 || variant == 1)) {
    qe::Tweens::To(
        w, [w] { return w->transform.localRotation(); }, [w](float v) { w->transform.SetLocalRotation(v); },
        -neededRotation, 0.5f)
        .OnComplete(settle);
  } else {
    // The same pose without the six full turns: -2268 becomes -108.
    if (w) w->transform.SetLocalRotation(-neededRotation);
    settle();
  }
}

void WheelMenu::ActivateButtons() {
  GameManager* gm = GameManager::instance.get();
  RewardGUI* popup = RewardGUI::Find();
  if (gm && currentSlot >= 0 && size_t(currentSlot) < gm->wheelSlots.size()) {
    const WheelSlotsMap::WheelSlot& slot = gm->wheelSlots[size_t(currentSlot)];
    switch (slot.typeSlot) {
      case WheelSlotsMap::TypeSlot::Trail: {
        // Read before the unlock below, so that the pop-up's picture comes from this index. An
        // index outside the trail list leads to the coin gift.
        const int32_t next = Progress::PreviewNextSkin("trail");
        if (next >= 0 && size_t(next) < gm->trails.size()) {
          // Straight to the pop-up, not through the new-trail panel: the wheel shows its own prize.
          Progress::SetSkinNotUsed("trail", Progress::UnlockNextSkin("trail"));
          if (popup) popup->ShowAward("", gm->trails[size_t(next)].icon, false);
        } else {
          // Every trail is owned: the prize is the progress rewards' coin gift instead.
          economy::AddCoins(gm->giftCoins);
          if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->EarnCoins(gm->giftCoins, "Wheel", "coins");
          if (popup) popup->ShowAward(economy::FormatCoins(gm->giftCoins), gm->bigCoins, true);
        }
        break;
      }
      case WheelSlotsMap::TypeSlot::Spin:
        // Added to the current count, from which BT_Rotate has already taken this turn's spin: a
        // prize of 1 just pays it back.
        Progress::Spins(Progress::Spins() + slot.count);
        if (popup) popup->ShowAward(std::to_string(slot.count), gm->spin, false);
        break;
      case WheelSlotsMap::TypeSlot::Coins:
        economy::AddCoins(slot.count);
        if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->EarnCoins(slot.count, "Wheel", "coins");
        if (popup) popup->ShowAward(economy::FormatCoins(slot.count), gm->bigCoins, true);
        break;
      case WheelSlotsMap::TypeSlot::Money:
        break;
    }
  }
  // Marks the first finished turn, however it was paid. It precedes ManualUpdate, which refreshes
  // the ButtonWheel mark that reads this value.
  if (qe::PlayerPrefs::GetInt("FirstTimeFreeSpin") == 0) qe::PlayerPrefs::SetInt("FirstTimeFreeSpin", 1);
  SetOn(locker, false);
  ManualUpdate();
  SetOn(buttonClose, true);
  qe::Ref<WheelMenu> self(this);
  // If another turn starts within this second, the locker is on again and StartAnimation returns
  // at once.
  Invoke(1.0, [self] {
    if (WheelMenu* m = self.get()) m->StartAnimation();
  });
}

void WheelMenu::StartAnimation() {
  qe::GameObject* w = wheel.get();
  if (!w || (locker.get() && locker.get()->activeSelf())) return;  // never over a turn
  qe::Tweens::Kill(w);
  const float from = w->transform.localRotation();
  // One turn in 30 seconds, 12 degrees a second. Start and end are the same pose a full circle
  // apart, so the endless loop shows no jump.
  qe::Tweens::To(
      w, [from] { return from; }, [w](float v) { w->transform.SetLocalRotation(v); }, from - 360.0f, 30.0f)
      .SetEase(qe::Ease::Linear)
      .SetLoops(-1);
}

void WheelMenu::BT_Close() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
  SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2);
  Menu::Hide();
}

void WheelMenu::Describe(qe::Reflect<WheelMenu> r) {
  QE_FIELD(r, wheel);
  QE_FIELD(r, angleField);
  QE_FIELD(r, locker);
  QE_FIELD(r, selector);
  QE_FIELD(r, spinIcon);
  QE_FIELD(r, coinIcon);
  QE_FIELD(r, spinText);
  QE_FIELD(r, timerText);
  QE_FIELD(r, buttonClose);
  QE_FIELD(r, freeSpin);
  QE_FIELD(r, adsSpin);
  QE_FIELD(r, newItemCollected);
  QE_FIELD(r, newItemFree);
  QE_FIELD(r, spin);
  QE_FIELD(r, spinFinish);
  QE_FIELD(r, spinReward);
  QE_FIELD(r, coinSpin);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Rotate);
  QE_METHOD(r, BT_RotateFreeSpin);
  QE_METHOD(r, BT_RotateAds);
  QE_METHOD(r, Rotate);
  QE_METHOD(r, End);
  QE_METHOD(r, ActivateButtons);
  QE_METHOD(r, StartAnimation);
  QE_METHOD(r, BT_Close);
}

// The object's name is data here: renaming a field changes the slot it shows.
void WheelField::Awake() { numberOfLevel = NameDigits(gameObject()->name); }

void WheelField::Start() {
  const GameManager* gm = GameManager::instance.get();
  if (!gm || numberOfLevel < 1 || size_t(numberOfLevel) > gm->wheelSlots.size()) {
    qe::Log::Warn("Wheel: field " + gameObject()->name + " has no slot; left as authored");
    return;
  }
  // Names count from 1, the list from 0: field 3 shows slot 2, which Rotate brings round with 72
  // degrees.
  const WheelSlotsMap::WheelSlot& slot = gm->wheelSlots[size_t(numberOfLevel - 1)];
  qe::Image* i = icon.get();
  qe::Text* t = text.get();
  switch (slot.typeSlot) {
    case WheelSlotsMap::TypeSlot::Trail:
      if (i) i->sprite = gm->trail;
      if (t) t->text = "";
      break;
    case WheelSlotsMap::TypeSlot::Spin:
      if (i) i->sprite = gm->spin;
      if (t) t->text = std::to_string(slot.count);
      break;
    case WheelSlotsMap::TypeSlot::Coins:
      if (i) i->sprite = gm->bigCoins;
      if (t) t->text = economy::FormatCoins(slot.count);
      break;
    case WheelSlotsMap::TypeSlot::Money:
      break;
  }
}

void WheelField::Describe(qe::Reflect<WheelField> r) {
  QE_FIELD(r, icon);
  QE_FIELD(r, text);
}

// RefreshAll reaches this by the strings "ButtonWheel" and "ManualUpdate", so a rename must change
// both places. The mark stays off until a first turn has finished, then shows while a free turn or
// a stored spin is waiting.
void ButtonWheel::ManualUpdate() {
  const bool first = qe::PlayerPrefs::GetInt("FirstTimeFreeSpin") == 1;
  SetOn(newItem, first && (WheelMenu::WaitText().empty() || Progress::Spins() > 0));
}

void ButtonWheel::BT_Click() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
  MenuManager* mm = MenuManager::instance.get();
  if (Menu* w = mm ? mm->wheelMenu.get() : nullptr) w->Show();
}

void ButtonWheel::Describe(qe::Reflect<ButtonWheel> r) {
  QE_FIELD(r, newItem);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_Click);
}
