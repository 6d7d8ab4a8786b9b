#pragma once
// The one gateway between the game and the ad network: rewarded advertisements asked for by
// gift name (shown when one is loaded, the game frozen while it is on screen, the gift paid
// when the network says it was earned), load retries with a growing delay on game time, and
// the after-ad continuation every leave/restart/next button goes through.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/time/Routine.h"
#include "game/ads/AdsGiftMap.h"

enum class StateAfterAd : int32_t { Next = 0, Restart = 1, Exit = 2 };

class AdsManager : public qe::Component {
 public:
  enum class TypeDelay : int32_t { Delay = 0, Count = 1 };

  static qe::Ref<AdsManager> instance;

  bool isVerbose = false;
  // Account settings, copied from the services settings when the object is created.
  std::string sdkKey;
  std::string rewardedAdUnitAndroid, rewardedAdUnitIos, rewardedAdUnitDesktop;
  bool isAdsEnable = true;
  bool getRemoteConfig = true;
  // Interstitial and banner tuning: written by the remote configuration and kept.
  bool isUseBanner = false;
  TypeDelay typeDelay = TypeDelay::Delay;
  int32_t adsDelay = 0;
  int32_t adsCount = 0;
  qe::EventList next, restart, exit;
  std::vector<AdsGiftMap::AdsGiftEntry> rewardedItem;
  qe::EventList showHalfShutter, hideHalfShutter;
  bool isAdsAllowed = false;
  std::string currentGift;
  std::string RewardedAdUnitId;
  int32_t rewardedRetryAttempt = 0;
  int32_t tick = 0;
  bool isAdsInited = false;
  StateAfterAd state = StateAfterAd::Next;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowRewardedVideo(std::string gift);
  bool IsRewardedVideoReady() const;
  void ShowInterstitial(StateAfterAd _state);
  void DoNext();
  void CacheRewarded();
  void GetGift();
  int32_t GetCurrentGift() const;
  void GetStaticGift();
  void GetBadGift() {}
  void Pause();
  void UnPause();
  void Init();

  qe::Routine Tick();
  qe::Routine C_GetGift();

  // The delay before the next load after `attempt` failures in a row: 2^min(6, attempt) s.
  static double RetryDelaySeconds(int32_t attempt);

  static void Describe(qe::Reflect<AdsManager> r);

 private:
  void OnInitialized();
  void Verbose(const std::string& line) const;
  bool registered_ = false;
};
