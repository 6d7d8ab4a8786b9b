/*
 * Drives rewarded advertisements from SDK start-up to payment, and raises the event that continues
 * the game afterwards. Start either initializes the network at once or polls through Tick for
 * permission; OnInitialized then installs the handlers and requests the first load. From there the
 * network's callbacks carry the cycle: a failed load schedules a retry, a display freezes the
 * game, and closing or failing to display unfreezes it and loads the next one. ShowRewardedVideo
 * leaves the gift name in currentGift, which the reward callback reads when it pays.
 */
#include "game/ads/AdsManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/platform/Platform.h"
#include "engine/services/Services.h"
#include "engine/time/Time.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/progress/Progress.h"
#include "game/services/FirebaseManager.h"

qe::Ref<AdsManager> AdsManager::instance;

namespace {
const char* StateName(StateAfterAd s) {
  switch (s) {
    case StateAfterAd::Next: return "Next";
    case StateAfterAd::Restart: return "Restart";
    case StateAfterAd::Exit: return "Exit";
  }
  // Reached for a value outside the enum; DoNext then logs the number instead.
  return nullptr;
}
}  // namespace

void AdsManager::Verbose(const std::string& line) const {
  if (isVerbose) qe::Log::Info(line);
}

// The cap keeps the wait bounded: attempt 1 gives 2 s, attempt 3 gives 8 s, and attempt 6 or later
// gives 64 s.
double AdsManager::RetryDelaySeconds(int32_t attempt) { return std::pow(2.0, double(std::min(6, attempt))); }

// ---- Start-up

void AdsManager::Awake() {
  if (instance && instance.get() != this) {
    qe::Destroy(gameObject());
    return;
  }
  // Stays false in a duplicate, so its Start and OnDestroy do nothing.
  registered_ = true;
  instance = this;
  const qe::ServiceSettings& s = qe::Services::Settings();
  sdkKey = s.sdkKey;
  rewardedAdUnitAndroid = s.rewardedAdUnitAndroid;
  rewardedAdUnitIos = s.rewardedAdUnitIos;
  rewardedAdUnitDesktop = s.rewardedAdUnitDesktop;
  RewardedAdUnitId = s.RewardedAdUnit(qe::Platform::Kind());
}

void AdsManager::Start() {
  if (!registered_) return;
  // With remote configuration on, isAdsEnable is not consulted; Tick decides when to initialize.
  if (getRemoteConfig) StartCoroutine(Tick());
  else if (isAdsEnable) Init();
  else qe::Log::Error("Don't forget enable ads!");
}

void AdsManager::OnDestroy() {
  // A duplicate being removed must not clear the handlers that the live instance installed.
  if (!registered_) return;
  // The network outlives this object within a run: its handlers must not call into a dead one.
  qe::Services::Ads().rewarded = {};
}

// Polls once per real second by starting itself again. If isAdsAllowed never becomes true, ticks 1
// to 10 each start another round and the eleventh calls Init anyway, about 11 seconds after Start.
// Setting tick to 100 closes the polling: a later call counts 101 and, without permission, does
// nothing.
qe::Routine AdsManager::Tick() {
  tick += 1;
  Verbose("Tick: " + std::to_string(tick));
  co_await qe::WaitForSecondsRealtime(1);
  if (!getRemoteConfig) {
    Init();
  } else if (isAdsAllowed) {
    Init();
    tick = 100;
  } else if (tick <= 10) {
    StartCoroutine(Tick());
  } else if (tick < 100) {
    Init();
    tick = 100;
  }
}

void AdsManager::Init() {
  // The completion may come after this object is destroyed, so the callback holds a checked Ref
  // and not a bare pointer.
  qe::Ref<AdsManager> self(this);
  qe::AdNetwork& net = qe::Services::Ads();
  net.Initialize(sdkKey, [self] {
    if (AdsManager* a = self.get()) a->OnInitialized();
  });
}

void AdsManager::OnInitialized() {
  isAdsInited = true;
  Verbose("Ads SDK is initialized");
  qe::Ref<AdsManager> self(this);
  qe::RewardedAdEvents& ev = qe::Services::Ads().rewarded;
  ev.loaded = [self](const std::string&, const qe::AdInfo&) {
    AdsManager* a = self.get();
    if (!a) return;
    a->Verbose("Rewarded ad loaded");
    a->rewardedRetryAttempt = 0;
  };
  ev.loadFailed = [self](const std::string&, const qe::AdError& e) {
    AdsManager* a = self.get();
    if (!a) return;
    // Counted before the delay is computed, so the first failure waits 2 s. A successful load sets
    // the count back to zero.
    a->rewardedRetryAttempt += 1;
    const double delay = RetryDelaySeconds(a->rewardedRetryAttempt);
    a->Verbose("Load failed: " + std::to_string(e.code) + "\nRetrying in " + std::to_string(int(delay)) + "s...");
    // Game time: a frozen game does not ask for advertisements.
    a->Invoke(delay, [self] {
      if (AdsManager* m = self.get()) m->CacheRewarded();
    });
  };
  ev.displayFailed = [self](const std::string&, const qe::AdError& e, const qe::AdInfo&) {
    AdsManager* a = self.get();
    if (!a) return;
    a->Verbose("Rewarded ad failed to display with error code: " + std::to_string(e.code) + " " + e.message);
    // Pause runs from the displayed callback, so it may not have run here; UnPause sets absolute
    // values and needs no matching Pause.
    a->UnPause();
    a->CacheRewarded();
  };
  ev.displayed = [self](const std::string&, const qe::AdInfo&) {
    AdsManager* a = self.get();
    if (!a) return;
    a->Verbose("Rewarded ad displayed");
    a->Pause();
  };
  ev.clicked = [self](const std::string&, const qe::AdInfo&) {
    if (AdsManager* a = self.get()) a->Verbose("Rewarded ad clicked");
  };
  ev.hidden = [self](const std::string&, const qe::AdInfo&) {
    AdsManager* a = self.get();
    if (!a) return;
    a->Verbose("Rewarded ad dismissed");
    a->UnPause();
    a->CacheRewarded();
  };
  ev.rewardReceived = [self](const std::string&, const std::string&, int, const qe::AdInfo&) {
    AdsManager* a = self.get();
    if (!a) return;
    a->Verbose("Rewarded ad received reward");
    a->GetGift();
  };
  ev.revenuePaid = [](const std::string&, const qe::AdInfo&) {};
  CacheRewarded();
}

// ---- Rewarded advertisements

void AdsManager::CacheRewarded() { qe::Services::Ads().LoadRewarded(RewardedAdUnitId); }

bool AdsManager::IsRewardedVideoReady() const { return qe::Services::Ads().IsRewardedReady(RewardedAdUnitId); }

void AdsManager::ShowRewardedVideo(std::string gift) {
  // Stored even when no advertisement is ready. The reward callback does not use the network's
  // arguments to choose a gift, so this name is what decides the payment.
  currentGift = std::move(gift);
  if (IsRewardedVideoReady()) qe::Services::Ads().ShowRewarded(RewardedAdUnitId);
}

// An unknown name gives 0, the first entry. An empty table gives 0 as well, so callers check for
// that before indexing.
int32_t AdsManager::GetCurrentGift() const {
  for (size_t i = 0; i < rewardedItem.size(); ++i)
    if (rewardedItem[i].Name == currentGift) return int32_t(i);
  return 0;
}

void AdsManager::GetGift() {
  // Counts the earned reward even when the table is empty and nothing is paid.
  Progress::AdsCount(Progress::AdsCount() + 1);
  if (rewardedItem.empty()) return;  // nothing to pay
  // A copy: a handler may change the table.
  const AdsGiftMap::AdsGiftEntry entry = rewardedItem[size_t(GetCurrentGift())];
  entry.giftEvent.Invoke();
  if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->AdsEvent("ADS_Rewarded", "items", entry.Name);
}

void AdsManager::GetStaticGift() { StartCoroutine(C_GetGift()); }

// Pays the current gift without an advertisement: neither the counter nor the analytics event is
// touched. The name is looked up after the two fixed steps, so a change of currentGift during the
// wait changes what is paid.
qe::Routine AdsManager::C_GetGift() {
  co_await qe::NextFixedStep{};
  co_await qe::NextFixedStep{};
  if (!rewardedItem.empty()) {
    const qe::EventList e = rewardedItem[size_t(GetCurrentGift())].giftEvent;
    e.Invoke();
  }
}

void AdsManager::Pause() {
  qe::Time::SetTimeScale(0);
  if (SoundManager* sm = SoundManager::instance.get()) sm->Pause(true);
}

void AdsManager::UnPause() {
  GameManager* gm = GameManager::instance.get();
  // Returns to the game manager's own speed, so a level running at another scale than 1 keeps it.
  qe::Time::SetTimeScale(gm ? gm->timeScale : 1.0f);
  if (SoundManager* sm = SoundManager::instance.get()) sm->Pause(false);
}

// ---- The after-ad continuation

void AdsManager::ShowInterstitial(StateAfterAd _state) {
  showHalfShutter.Invoke();
  // DoNext reads the state from the field, so it must be set first. The continuation runs within
  // this call, with no wait between showing and hiding the shutter.
  state = _state;
  DoNext();
}

void AdsManager::DoNext() {
  const char* name = StateName(state);
  Verbose(std::string("Did state: ") + (name ? name : std::to_string(int32_t(state)).c_str()));
  hideHalfShutter.Invoke();
  // A value outside the enum matches no case, so only the shutter event is raised. The state is
  // kept, and calling DoNext again repeats the same continuation.
  switch (state) {
    case StateAfterAd::Exit: exit.Invoke(); break;
    case StateAfterAd::Restart: restart.Invoke(); break;
    case StateAfterAd::Next: next.Invoke(); break;
  }
}

void AdsManager::Describe(qe::Reflect<AdsManager> r) {
  r.Static(&AdsManager::instance);
  QE_FIELD(r, isVerbose);
  QE_FIELD(r, isAdsEnable);
  QE_FIELD(r, getRemoteConfig);
  QE_FIELD(r, isUseBanner);
  QE_FIELD(r, typeDelay).Range(0, 1);
  QE_FIELD(r, adsDelay);
  QE_FIELD(r, adsCount);
  QE_FIELD(r, next);
  QE_FIELD(r, restart);
  QE_FIELD(r, exit);
  QE_FIELD(r, rewardedItem);
  QE_FIELD(r, showHalfShutter);
  QE_FIELD(r, hideHalfShutter);
  QE_METHOD(r, ShowRewardedVideo);
  QE_METHOD(r, ShowInterstitial);
  QE_METHOD(r, DoNext);
  QE_METHOD(r, CacheRewarded);
  QE_METHOD(r, GetGift);
  QE_METHOD(r, GetStaticGift);
  QE_METHOD(r, GetBadGift);
  QE_METHOD(r, Pause);
  QE_METHOD(r, UnPause);
  QE_METHOD(r, Init);
}
