#pragma once
// The achievements platform of a desktop build: there is no platform account, so the player
// is never signed in unless the setting allows it (for trying the platform screens). When
// signed in it keeps the best score of each board in memory and counts the views it was asked
// to open, since it has none to show.
#include <map>

#include "game/services/AchievementsPlatform.h"

class LocalAchievementsPlatform final : public AchievementsPlatform {
 public:
  explicit LocalAchievementsPlatform(bool allowSignIn) : allowSignIn_(allowSignIn) {}

  bool IsAuthenticated() const override { return signedIn_; }
  void Authenticate(std::function<void(bool success)> done) override;
  void LoadAchievements(std::function<void(std::vector<PlatformAchievement>)> done) override;
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI(std::string_view boardId) override;
  void ReportScore(int64_t score, std::string_view boardId, std::function<void(bool success)> done) override;

  // What LoadAchievements answers (nothing unless set).
  void SetAchievements(std::vector<PlatformAchievement> achievements) { achievements_ = std::move(achievements); }
  int achievementViewsOpened() const { return achievementViews_; }
  int leaderboardViewsOpened() const { return leaderboardViews_; }
  // Best score reported to a board; 0 when none.
  int64_t BestScore(std::string_view boardId) const;

 private:
  bool allowSignIn_;
  bool signedIn_ = false;
  std::vector<PlatformAchievement> achievements_;
  std::map<std::string, int64_t, std::less<>> bestScores_;
  int achievementViews_ = 0;
  int leaderboardViews_ = 0;
};
