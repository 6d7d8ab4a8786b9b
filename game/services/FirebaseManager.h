#pragma once
// Reports what the player does to both analytics services and receives the game's tuning
// from the remote configuration (fetched once per run, then copied into the ads manager and
// the game manager). Its authored field values are the remote defaults.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/services/RemoteConfig.h"

class FirebaseManager : public qe::Component {
 public:
  static qe::Ref<FirebaseManager> instance;

  bool isVerbose = false;
  bool ads = false;
  bool ab1 = false, ab2 = false, ab3 = false, ab4 = false;
  int32_t firstTimeAdsInLevel = 0;
  std::string typeDelay = "delay";
  int32_t delay = 0;
  int32_t count = 0;
  bool useBanners = false;
  int32_t world2 = 0, world3 = 0, world4 = 0, world5 = 0, world6 = 0, world7 = 0, world8 = 0, world9 = 0, world10 = 0;
  int32_t countExtraStar = 0;

  void Awake() override;
  void Start() override;

  // ---- Reports
  void StartLevel(std::string value);
  void SkipLevel(std::string value);
  void FinishLevel(std::string value);
  void LoseLevel(std::string value);
  void TutorialStart();
  void TutorialFinish();
  void EarnCoins(int32_t value, std::string fromWhere, std::string itemName);
  void SpendCoins(int32_t value, std::string itemName, std::string fromWhere);
  void Event(std::string name, std::string adsSubType, float value);
  void AdsEvent(std::string adsType, std::string adsSubType, std::string itemName);
  void ReportScreenVisit(std::string screenName, std::string fromScreen);

  // ---- Start-up and remote values
  void InitAnalytics();
  void InitRemoteConfig();
  void FetchDataAsync();
  void FetchComplete(qe::RemoteConfig::FetchOutcome outcome);
  void GrabData();
  void ChangeGameData();

  static void Describe(qe::Reflect<FirebaseManager> r);

 private:
  void Verbose(const std::string& line) const;
  bool registered_ = false;
};
