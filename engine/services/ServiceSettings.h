#pragma once
// The settings of the services around play, read from `config/services.json` in the assets
// folder: account keys, addresses and limits are data, never literals in code. A missing or
// faulty file leaves the defaults below in force (one log line naming the file).
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/net/Web.h"

namespace qe {

struct HouseGame {
  std::string title;
  std::string picture;  // sprite name
  std::string url;      // its store page, opened by a tap on the picture ("" : none)
};

struct ServiceSettings {
  WebSettings web;

  // Ad mediation
  std::string sdkKey;
  std::string rewardedAdUnitAndroid, rewardedAdUnitIos, rewardedAdUnitDesktop;
  std::string adNetwork = "house";       // "house" or "none"
  std::string houseAdPrefab = "ads/HouseAd";
  bool houseAdFillFails = false;         // every load fails (play without ads, tests)
  double houseAdLoadSeconds = 1;         // real time from a load request to "loaded"
  double houseAdCountdownSeconds = 5;    // before the close button appears
  std::vector<HouseGame> houseGames;

  // Analytics
  size_t analyticsMaxFileBytes = 256 * 1024;
  bool collectorEnabled = false;
  std::string collectorUrl;
  int collectorBatchSize = 20;
  double collectorIntervalSeconds = 30;

  // Remote configuration
  std::string remoteConfigUrl;
  double remoteConfigMinFetchIntervalSeconds = 3600;

  // Cross-promotion: the studio's document of games ("" : no promotion) and the store page
  // an application id is appended to.
  std::string crossPromoUrl;
  std::string storePagePrefix = "https://play.google.com/store/apps/details?id=";

  // The rewarded ad-unit id of a platform.
  const std::string& RewardedAdUnit(PlatformKind kind) const;

  // Reads the file; a fault is logged ("file: path: what is wrong") and the defaults stay.
  static ServiceSettings Load(const std::string& path);
  static ServiceSettings FromText(const std::string& text, const std::string& label);
};

}  // namespace qe
