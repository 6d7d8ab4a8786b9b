/*
 * Runs the reward track from a won level to the payment. ProgressPlate::ActivateSlot stores the
 * new progress, slides the strip and asks the reached ProgressSlot for its award. The slot picks a
 * gift from the game manager's table and hands type and count to
 * ProgressAwardMenu::ProgressUpdate, which keeps them as the current offer. BT_Click then either
 * starts an advertisement or calls GrabReward at once, and GrabReward pays whatever offer is
 * current. Progress and the game manager's countPassedLevels carry the state from one level to the
 * next.
 */
#include "game/economy/ProgressRewards.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AdsManager.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Coins.h"
#include "game/economy/RewardGUI.h"
#include "game/progress/Progress.h"
#include "game/screens/MenuManager.h"
#include "game/screens/WinMenu.h"
#include "game/services/FirebaseManager.h"

namespace {

void SetOn(const qe::ObjRef& ref, bool on) {
  // An object already in the wanted state is left alone, and an empty reference is ignored.
  if (qe::GameObject* go = ref.get(); go && go->activeSelf() != on) go->SetActive(on);
}

void RefreshAll(const char* type) {
  if (const qe::TypeInfo* t = qe::FindType(type))
    for (qe::Component* c : qe::FindObjectsOfType(t)) c->gameObject()->SendMessage("ManualUpdate", {}, false);
}

ProgressAwardMenu* AwardScreen() {
  MenuManager* mm = MenuManager::instance.get();
  // The manager's field is a plain Menu, so the cast gives null when it is empty or holds another
  // kind of screen; callers must test for that.
  return mm ? dynamic_cast<ProgressAwardMenu*>(mm->proressAwardMenu.get()) : nullptr;
}

bool NextTrailExists() {
  const GameManager* gm = GameManager::instance.get();
  const int32_t next = Progress::PreviewNextSkin("trail");
  // Index 0 of the catalogue is "no trail", so a next trail counts only from 1 up to the last
  // entry.
  return gm && next >= 1 && size_t(next) < gm->trails.size();
}

void Shower() {
  MenuManager* mm = MenuManager::instance.get();
  if (Menu* win = mm ? mm->winMenu.get() : nullptr) win->gameObject()->SendMessage("GoldShower", {}, false);
}

}  // namespace

// ---- ProgressSlot

void ProgressSlot::Awake() {
  overText.clear();
  // All digits of the name are joined, so "Slot (12)" gives 12. Six digits at most are taken,
  // which keeps std::stoi within the int range; a name without digits gives 0, which matches no
  // table entry.
  for (char ch : gameObject()->name)
    if (ch >= '0' && ch <= '9' && overText.size() < 6) overText += ch;
  numberOfSlot = overText.empty() ? 0 : std::stoi(overText);
}

void ProgressSlot::OnEnable() {
  const GameManager* gm = GameManager::instance.get();
  // Slot numbers start at 1 and the table at 0, hence the minus one. The range tests stand before
  // the lookup, so a slot outside the table is drawn as a plain one instead of reading past the
  // end.
  const bool plain = !gm || numberOfSlot < 1 || size_t(numberOfSlot) > gm->progressSlots.size() ||
                     gm->progressSlots[size_t(numberOfSlot - 1)].typeSlot == ProgressSlotMap::TypeSlot::Empty;
  SetSlot(plain ? "normal" : "gift");
  // This must follow the first SetSlot, because every SetSlot call begins by switching the
  // complete mark off. With a progress of 3, slots 1 to 3 get the mark and slot 4 does not.
  if (Progress::CurrProgress() >= numberOfSlot) SetSlot("complete");
}

void ProgressSlot::SetSlot(std::string type) {
  SetOn(complete, false);
  if (type == "normal") {
    SetOn(normalSlot, true);
    SetOn(coins, true);
    SetOn(bigSlot, false);
    SetOn(gift, false);
  } else if (type == "gift") {
    SetOn(bigSlot, true);
    SetOn(gift, true);
    SetOn(normalSlot, false);
    SetOn(coins, false);
  } else if (type == "complete") {
    // The normal or gift picture chosen by an earlier call stays as it was; only the mark is
    // added.
    SetOn(complete, true);
  }
}

void ProgressSlot::SetSlotPassed() { SetOn(complete, true); }

void ProgressSlot::ShowAward() {
  ProgressAwardMenu* screen = AwardScreen();
  GameManager* gm = GameManager::instance.get();
  if (!screen || !gm) return;
  screen->Show();
  if (numberOfSlot < 1 || size_t(numberOfSlot) > gm->progressSlots.size()) {
    qe::Log::Warn("Progress: slot " + std::to_string(numberOfSlot) + " has no entry in the slot table");
    ++gm->countPassedLevels;
    return;
  }
  using T = ProgressSlotMap::TypeSlot;
  using G = ProgressAwardMenu::TypeGift;
  switch (gm->progressSlots[size_t(numberOfSlot - 1)].typeSlot) {
    case T::Coins: screen->ProgressUpdate(G::Coins, gm->giftCoins); break;
    case T::Spin: screen->ProgressUpdate(G::Spin, 1); break;
    // The coins are a fallback: ProgressUpdate and GrabReward use this count only when no trail is
    // left to unlock.
    case T::Trail: screen->ProgressUpdate(G::Trails, gm->giftCoins); break;
    case T::Empty: {
      const int32_t n = gm->countPassedLevels;
      const int32_t table[] = {gm->giftEmpty_0, gm->giftEmpty_1, gm->giftEmpty_2, gm->giftEmpty_3, gm->giftEmpty_4, gm->giftEmpty_5};
      // Counts 0 and 1 both take the first amount, 4 takes giftEmpty_3, and 6 or more stay on
      // giftEmpty_5, so the index never leaves the six entries.
      c = table[n <= 1 ? 0 : n >= 6 ? 5 : n - 1];
      screen->ProgressUpdate(G::Empty, c);
      break;
    }
  }
  // Raised after the amount is chosen and for gift slots too, so a gift also moves the next empty
  // slot on to a later amount.
  ++gm->countPassedLevels;
}

void ProgressSlot::Describe(qe::Reflect<ProgressSlot> r) {
  QE_FIELD(r, normalSlot);
  QE_FIELD(r, bigSlot);
  QE_FIELD(r, gift);
  QE_FIELD(r, coins);
  QE_FIELD(r, complete);
  QE_FIELD(r, c);
  QE_METHOD(r, ShowAward);
  QE_METHOD(r, SetSlotPassed);
  QE_METHOD(r, SetSlot);
}

// ---- ProgressPlate

void ProgressPlate::OnEnable() { ManualUpdatePlate(-kSlotWidth * float(Progress::CurrProgress())); }

void ProgressPlate::ManualUpdatePlate(float x) {
  qe::GameObject* p = plate.get();
  if (auto* r = p ? p->GetComponent<qe::RectTransform>() : nullptr) r->anchoredPosition = {x, 0};
}

void ProgressPlate::MoveToCurrentSlot() { StartCoroutine(ActivateSlot()); }

qe::Routine ProgressPlate::ActivateSlot() {
  GameManager* gm = GameManager::instance.get();
  if (!gm) co_return;
  const int32_t stage = gm->currentStage, level = gm->currentLevel;
  // A nonzero "coins" entry means this level has been through the track already. The test has to
  // come before SaveLevel, which writes the level's record.
  if (Progress::LoadLevel(stage, level, "coins") != 0) co_return;
  Progress::SaveLevel(stage, level, 1, 0, 0, 0, 0, 1);
  const int32_t current = Progress::CurrProgress() + 1;
  // Stored before the first wait, so if the plate is closed during the animation, OnEnable still
  // places the strip at the new slot.
  Progress::CurrProgress(current);
  if (current >= 1 && size_t(current) <= slots.size())
    if (ProgressSlot* s = slots[size_t(current - 1)].get()) s->SetSlotPassed();
  SoundManager::PlaySfx("passed", 1.0f, "sound", false, 1);
  co_await qe::WaitForSecondsRealtime(0.5);
  SoundManager::PlaySfx("MoveIn", 1.0f, "sound", false, 2);
  qe::GameObject* p = plate.get();
  auto* rect = p ? p->GetComponent<qe::RectTransform>() : nullptr;
  if (rect) {
    // The tween can outlive this component, so its callbacks hold a reference and test it rather
    // than use "this".
    qe::Ref<ProgressPlate> self(this);
    qe::Tweens::To(
        p, [rect] { return rect->anchoredPosition.x; },
        [self](float x) {
          if (ProgressPlate* pp = self.get()) pp->ManualUpdatePlate(x);
        },
        -kSlotWidth * float(current), 0.2f)
        .SetEase(qe::Ease::InBack)
        .SetUpdate(true)
        .OnComplete([self] {
          if (ProgressPlate* pp = self.get()) pp->End();
        });
  }
  // The slide takes 0.2 seconds to reach its target, which for slot 4 is -140 (4 times 35), so
  // this wait lets the strip settle before the award screen opens.
  co_await qe::WaitForSecondsRealtime(0.5);
  if (current >= 1 && size_t(current) <= slots.size()) {
    if (ProgressSlot* s = slots[size_t(current - 1)].get()) s->ShowAward();
  } else {
    qe::Log::Warn("Progress: the track has no slot " + std::to_string(current));
  }
}

void ProgressPlate::Describe(qe::Reflect<ProgressPlate> r) {
  QE_FIELD(r, slots);
  QE_FIELD(r, plate);
  QE_METHOD(r, MoveToCurrentSlot);
  QE_METHOD(r, ManualUpdatePlate);
  QE_METHOD(r, End);
}

// ---- ProgressAwardMenu

void ProgressAwardMenu::Show() {
  Menu::Show();
  SoundManager::PlaySfx("reward", 1.0f, "sound", false, 1);
}

void ProgressAwardMenu::Hide() {
  Menu::Hide();
  SoundManager::PlaySfx("MoveOut", 1.0f, "sound", false, 1);
}

void ProgressAwardMenu::Update() {
  // The offer sits beside the win screen: leaving that screen declines it.
  MenuManager* mm = MenuManager::instance.get();
  Menu* win = mm ? mm->winMenu.get() : nullptr;
  // The base Hide is called directly, so an offer declined this way closes without the MoveOut
  // sound.
  if (onScene && win && !win->onScene) Menu::Hide();
}

void ProgressAwardMenu::ProgressUpdate(TypeGift type, int32_t count) {
  currentType = type;
  currentCount = count;
  // The screen is reused for each offer, so the parts a former offer may have hidden are switched
  // on first and each case below hides what it does not want. iconCoin is not reset here because
  // each case sets it.
  SetOn(buttonCancel, true);
  SetOn(iconVideo, true);
  SetOn(plateText, true);
  const GameManager* gm = GameManager::instance.get();
  if (!gm) return;
  qe::Image* icon = iconAward.get();
  qe::Text* text = countText.get();
  // Shared by the coin gift and by a trail gift that finds every trail owned.
  auto coinOffer = [&] {
    if (icon) icon->sprite = gm->bigCoins;
    if (text) text->text = economy::FormatCoins(count);
    SetOn(iconCoin, true);
  };
  switch (type) {
    case TypeGift::Coins: coinOffer(); break;
    case TypeGift::Trails:
      if (NextTrailExists()) {
        SetOn(plateText, false);
        SetOn(iconCoin, false);
        if (text) text->text = "";
        if (icon) icon->sprite = gm->trails[size_t(Progress::PreviewNextSkin("trail"))].icon;
        // While trail 1 is locked the first trail is free: no video icon and no way to decline.
        // BT_Click repeats this test, and the two must agree, or the button would show one thing
        // and do another.
        if (Progress::GetSkinUnlocked("trail", 1) == 0) {
          SetOn(buttonCancel, false);
          SetOn(iconVideo, false);
        }
      } else {
        coinOffer();
      }
      break;
    case TypeGift::Spin:
      SetOn(plateText, false);
      SetOn(iconCoin, false);
      if (text) text->text = "";
      if (icon) icon->sprite = gm->spin;
      // Zero means the spin is free. This class reads the flag here and in BT_Click but never
      // writes it.
      if (qe::PlayerPrefs::GetInt("FirstTimeFreeSpin") == 0) {
        SetOn(buttonCancel, false);
        SetOn(iconVideo, false);
      }
      break;
    default:
      SetOn(iconCoin, true);
      SetOn(iconVideo, false);
      SetOn(buttonCancel, false);
      if (text) text->text = economy::FormatCoins(count);
      if (icon) icon->sprite = gm->spinWincoins;
      break;
  }
}

void ProgressAwardMenu::BT_Click() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
  AdsManager* ads = AdsManager::instance.get();
  switch (currentType) {
    // Starting an advertisement pays nothing here and leaves the offer open; the gift is paid when
    // GrabReward is called. Without an ads manager the button only clicks.
    case TypeGift::Coins:
      if (ads) ads->ShowRewardedVideo("grabReward_coins");
      break;
    case TypeGift::Trails:
      if (Progress::GetSkinUnlocked("trail", 1) != 0) {
        if (ads) ads->ShowRewardedVideo("grabReward_trail");
      } else {
        GrabReward();
      }
      break;
    case TypeGift::Spin:
      if (qe::PlayerPrefs::GetInt("FirstTimeFreeSpin") != 0) {
        if (ads) ads->ShowRewardedVideo("grabReward_spin");
      } else {
        GrabReward();
      }
      break;
    default: GrabReward(); break;
  }
}

void ProgressAwardMenu::BT_Cancel() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
  Hide();
}

void ProgressAwardMenu::GrabReward() {
  if (!onScene) return;  // a late advertisement gift after the offer was declined pays nothing
  FirebaseManager* fm = FirebaseManager::instance.get();
  MenuManager* mm = MenuManager::instance.get();
  switch (currentType) {
    case TypeGift::Coins:
      economy::AddCoins(currentCount);
      if (fm) fm->EarnCoins(currentCount, "ProgressReward", "ads_coins");
      Shower();
      break;
    case TypeGift::Spin:
      // The spin is stored before the wheel opens, so the wheel can already count it.
      Progress::Spins(Progress::Spins() + 1);
      if (Menu* wheel = mm ? mm->wheelMenu.get() : nullptr) wheel->Show();
      break;
    case TypeGift::Trails:
      if (NextTrailExists()) {
        // The trail is not unlocked here: NewAccessory::OnEnable does that when the panel comes
        // on. An open panel is switched off first, since OnEnable runs only when an inactive
        // object becomes active.
        if (qe::GameObject* panel = mm ? mm->newAccessory.get() : nullptr) {
          if (panel->activeSelf()) panel->SetActive(false);
          panel->SetActive(true);
        }
      } else {
        economy::AddCoins(currentCount);
        Shower();
        if (fm) fm->EarnCoins(currentCount, "ProgressReward", "ads_trail");
      }
      break;
    default:
      Shower();
      economy::AddCoins(currentCount);
      if (fm) fm->EarnCoins(currentCount, "ProgressReward", "free_coins");
      break;
  }
  // The counters and badges read stored state, so they are refreshed only after the payment.
  RefreshAll("Coins");
  RefreshAll("ButtonTrails");
  RefreshAll("ButtonWheel");
  Hide();
}

void ProgressAwardMenu::Describe(qe::Reflect<ProgressAwardMenu> r) {
  QE_FIELD(r, iconAward);
  QE_FIELD(r, iconCoin);
  QE_FIELD(r, iconVideo);
  QE_FIELD(r, plateText);
  QE_FIELD(r, countText);
  QE_FIELD(r, buttonCancel);
  QE_METHOD(r, BT_Click);
  QE_METHOD(r, BT_Cancel);
  QE_METHOD(r, GrabReward);
}
