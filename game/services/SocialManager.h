#pragma once
// The game's achievements. Local mode (isLocal) counts each achievement's reports in the store
// under its Name and opens it once the count reaches countOfSteps; platform mode signs the
// player in to the platform's service and shows its views.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/time/Routine.h"
#include "game/services/AchievementsPlatform.h"

class SocialManager : public qe::Component {
 public:
  struct AchievementMap {
    struct AchievementEntry {
      std::string Name;  // also its store key in local mode
      qe::SpriteRef localImage;
      std::string localName;
      std::string localDescription;
      std::string localised_Name;
      std::string localised_Description;
      std::string ID_ios;
      std::string ID_android;
      std::string ID_amazon;
      int32_t countOfSteps = 0;
      bool isOpen = false;  // rebuilt from the store at start; never closes during a run

      static void Describe(qe::StructReflect<AchievementEntry> r);
    };
  };
  using AchievementEntry = AchievementMap::AchievementEntry;

  static qe::Ref<SocialManager> instance;

  bool verbose = false;
  bool isLocal = true;
  bool isLocalised = false;
  // The desktop's local platform service signs in only when this is set.
  bool localSignIn = false;
  std::vector<AchievementEntry> achievements;
  std::map<std::string, PlatformAchievement, std::less<>> _achievementDict;
  std::string bestScore_android;
  bool _update = true;  // the platform's achievements are still to be loaded this run
  float invokeTime = 10;
  bool isUseNativeBanner = false;
  std::string boardID;
  std::string bestScore_ios;
  std::string bestScore_amazon;

  // Tests and ports put another platform service in; empty: the local one (reset at shutdown).
  using PlatformFactory = std::function<std::unique_ptr<AchievementsPlatform>(const SocialManager&)>;
  static PlatformFactory platformFactory;

  static void Describe(qe::Reflect<SocialManager> r);

  void Awake() override;
  void Start() override;
  void Update() override;

  // One step of the achievement `name`; an open achievement and an unknown name change nothing.
  void ReportAchievemnt(std::string_view name);
  // ReportAchievemnt after 1.5 s of real time.
  void ReportDelayedAchievement(std::string_view id);
  // The same as a timed routine of this manager (the stage selection's social button).
  qe::Routine c_ReportAchievemnt(std::string name);

  // Entry at 1-based position i; null outside the list.
  AchievementEntry* getAchievementByNumber(int32_t i);
  // The last entry with that Name; null if none.
  AchievementEntry* getAchievementByName(std::string_view name);
  // The first entry whose ID_android is `id`; null if none.
  AchievementEntry* getAchievementData(std::string_view id);
  // The platform achievement loaded with that id; null if none.
  const PlatformAchievement* getAchievement(std::string_view id) const;

  // Signed in: the platform's achievement view; otherwise signing in starts (no view).
  static void BT_ShowAchievements();
  static void BT_ShowLiderboard(std::string_view ID_board);
  // To board `ID_board`, or to bestScore_android when it is empty.
  void ReportScore(int64_t score, std::string_view ID_board);

  // Each starts signing in after 0.1 s.
  void LogIn();
  void BT_Authenticate();
  void i_Start();

  // Called when progress is erased; the counts go with the store, nothing else to do.
  void Reset();

  AchievementsPlatform* platform() const { return platform_.get(); }

 private:
  void SignInAfter(double seconds);
  void Authenticate();
  void OnAchievementsLoaded(const std::vector<PlatformAchievement>& loaded);
  void ShowAwardPopup(const AchievementEntry& entry);
  void Say(std::string_view line) const;

  std::unique_ptr<AchievementsPlatform> platform_;
};
