#pragma once
// The device platform's achievement and leaderboard service, as the
// achievements module sees it. Answers arrive on the main thread, possibly within the call.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One achievement as the platform knows it.
struct PlatformAchievement {
  std::string id;
  bool completed = false;
  double percentCompleted = 0;  // 0..100
};

class AchievementsPlatform {
 public:
  virtual ~AchievementsPlatform() = default;

  // The local player is signed in (until the platform has confirmed it: false).
  virtual bool IsAuthenticated() const = 0;
  virtual void Authenticate(std::function<void(bool success)> done) = 0;
  virtual void LoadAchievements(std::function<void(std::vector<PlatformAchievement>)> done) = 0;
  // The platform's own views.
  virtual void ShowAchievementsUI() = 0;
  virtual void ShowLeaderboardUI(std::string_view boardId) = 0;
  virtual void ReportScore(int64_t score, std::string_view boardId, std::function<void(bool success)> done) = 0;
};
