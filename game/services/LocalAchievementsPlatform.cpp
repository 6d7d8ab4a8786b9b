/*
 * Answers the achievements interface from memory, running each callback before the call returns.
 * Authenticate sets signedIn_ from the constructor's setting, and until it succeeds the views do
 * nothing, the list comes back empty and scores are refused.
 */
#include "game/services/LocalAchievementsPlatform.h"

#include "engine/core/Log.h"

void LocalAchievementsPlatform::Authenticate(std::function<void(bool success)> done) {
  signedIn_ = allowSignIn_;
  if (done) done(signedIn_);
}

void LocalAchievementsPlatform::LoadAchievements(std::function<void(std::vector<PlatformAchievement>)> done) {
  if (done) done(signedIn_ ? achievements_ : std::vector<PlatformAchievement>{});
}

void LocalAchievementsPlatform::ShowAchievementsUI() {
  if (!signedIn_) return;
  ++achievementViews_;
  qe::Log::Info("Achievements: the local service has no achievements view");
}

void LocalAchievementsPlatform::ShowLeaderboardUI(std::string_view boardId) {
  if (!signedIn_) return;
  ++leaderboardViews_;
  qe::Log::Info("Achievements: the local service has no leaderboard view (" + std::string(boardId) + ")");
}

// Needs a signed-in player and a board id that is not empty. The first score is stored whatever
// its value, later ones only when higher: 300 after 500 leaves 500, and done still gets true.
void LocalAchievementsPlatform::ReportScore(int64_t score, std::string_view boardId,
                                            std::function<void(bool success)> done) {
  const bool ok = signedIn_ && !boardId.empty();
  if (ok) {
    auto it = bestScores_.find(boardId);
    if (it == bestScores_.end())
      bestScores_.emplace(std::string(boardId), score);
    else if (it->second < score)
      it->second = score;
  }
  if (done) done(ok);
}

int64_t LocalAchievementsPlatform::BestScore(std::string_view boardId) const {
  auto it = bestScores_.find(boardId);
  return it == bestScores_.end() ? 0 : it->second;
}
