/*
 * Counts achievement progress, signs the player in and passes scores on through a platform object.
 * Awake creates that object, and the methods that use it do not test it for null, so Awake must
 * come first. With isLocal set, progress lives in PlayerPrefs and ReportAchievemnt opens entries
 * and shows the award popup. Sign-in goes through SignInAfter and Authenticate; Update notices its
 * success and loads the platform's achievements into _achievementDict.
 */
#include "game/services/SocialManager.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/store/PlayerPrefs.h"
#include "game/economy/AwardGUI.h"
#include "game/localisation/LocalisationManager.h"
#include "game/services/LocalAchievementsPlatform.h"

qe::Ref<SocialManager> SocialManager::instance;
SocialManager::PlatformFactory SocialManager::platformFactory;

namespace {

constexpr double kSignInDelay = 0.1;
constexpr double kDelayedReport = 1.5;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Writes the shortest text that reads back as the same value, so 50.0 becomes "50". That form of a
// double fits in 32 characters, so the error code is not tested.
std::string Number(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

void SocialManager::AchievementMap::AchievementEntry::Describe(qe::StructReflect<AchievementEntry> r) {
  QE_FIELD(r, Name);
  QE_FIELD(r, localImage);
  QE_FIELD(r, localName);
  QE_FIELD(r, localDescription);
  QE_FIELD(r, localised_Name);
  QE_FIELD(r, localised_Description);
  QE_FIELD(r, ID_ios);
  QE_FIELD(r, ID_android);
  QE_FIELD(r, ID_amazon);
  QE_FIELD(r, countOfSteps);
  QE_FIELD(r, isOpen);
}

void SocialManager::Describe(qe::Reflect<SocialManager> r) {
  QE_FIELD(r, verbose);
  QE_FIELD(r, isLocal);
  QE_FIELD(r, isLocalised);
  QE_FIELD(r, localSignIn);
  QE_FIELD(r, achievements);
  QE_FIELD(r, bestScore_android);
  QE_FIELD(r, invokeTime);
  QE_FIELD(r, isUseNativeBanner);
  QE_FIELD(r, boardID);
  QE_FIELD(r, bestScore_ios);
  QE_FIELD(r, bestScore_amazon);
  QE_METHOD(r, ReportAchievemnt);
  QE_METHOD(r, ReportDelayedAchievement);
  QE_METHOD(r, LogIn);
  QE_METHOD(r, BT_Authenticate);
  QE_METHOD(r, i_Start);
  QE_METHOD(r, Reset);
  r.Static(&instance).Static(&platformFactory);
}

void SocialManager::Say(std::string_view line) const {
  if (verbose) qe::Log::Info(line);
}

void SocialManager::Awake() {
  instance = this;
  // The factory may be unset or return null; either way the local platform takes over, so
  // platform_ is set when Awake ends.
  platform_ = platformFactory ? platformFactory(*this) : nullptr;
  if (!platform_) platform_ = std::make_unique<LocalAchievementsPlatform>(localSignIn);
  Say("Game has " + std::to_string(achievements.size()) + " achievements");
}

// Local entries get isOpen back from their stored step counts. Otherwise sign-in starts by itself
// only if GameCenter is stored as 1, which Update does once a sign-in has succeeded.
void SocialManager::Start() {
  if (isLocal) {
    for (AchievementEntry& e : achievements) e.isOpen = qe::PlayerPrefs::GetInt(e.Name) >= e.countOfSteps;
  } else if (qe::PlayerPrefs::GetInt("GameCenter") == 1) {
    SignInAfter(kSignInDelay);
  }
}

void SocialManager::Update() {
  if (!_update || !platform_->IsAuthenticated()) return;
  // The flag is cleared before the request, or later frames would ask again while the answer is
  // pending. The callback holds a Ref and tests it, since the answer may come after this component
  // is gone.
  _update = false;
  qe::PlayerPrefs::SetInt("GameCenter", 1);
  Say("Trying to load achievements");
  qe::Ref<SocialManager> self(this);
  platform_->LoadAchievements([self](std::vector<PlatformAchievement> loaded) {
    if (SocialManager* s = self.get()) s->OnAchievementsLoaded(loaded);
  });
}

void SocialManager::OnAchievementsLoaded(const std::vector<PlatformAchievement>& loaded) {
  Say("Load achievemnts after autentificate");
  if (loaded.empty()) {
    Say("Error: no achievements found");
  } else {
    Say("Got " + std::to_string(loaded.size()) + " achievements");
    for (size_t i = 0; i < loaded.size(); ++i)
      Say(std::to_string(i + 1) + " ID: " + loaded[i].id + " Completed: " + TrueFalse(loaded[i].completed) +
          " Percent: " + Number(loaded[i].percentCompleted));
  }
  // Every entry resolves to a platform achievement, an empty one when the platform has none.
  for (const PlatformAchievement& a : loaded) _achievementDict.insert_or_assign(a.id, a);
  for (const AchievementEntry& e : achievements)
    if (!_achievementDict.contains(e.ID_android)) _achievementDict.emplace(e.ID_android, PlatformAchievement{e.ID_android});
}

void SocialManager::ReportAchievemnt(std::string_view name) {
  if (!isLocal) {
    // The platform keeps its own progress; the game only resolves the id and sends nothing.
    if (platform_->IsAuthenticated())
      if (const AchievementEntry* e = getAchievementByName(name)) (void)getAchievementData(e->ID_android);
    return;
  }
  // An entry with countOfSteps 3 and a stored count of 2 reaches 3 here, is marked open and shows
  // its popup. Open entries are skipped, so later reports neither raise the count nor announce it
  // again.
  for (AchievementEntry& e : achievements) {
    if (e.Name != name || e.isOpen) continue;
    const int32_t count = qe::PlayerPrefs::GetInt(e.Name) + 1;
    qe::PlayerPrefs::SetInt(e.Name, count);
    if (count >= e.countOfSteps) {
      e.isOpen = true;
      ShowAwardPopup(e);
    }
  }
}

// isLocalised affects only the name; the heading comes from localisation either way. With no popup
// found, the achievement stays open and its count saved, just unannounced.
void SocialManager::ShowAwardPopup(const AchievementEntry& e) {
  AwardGUI* popup = AwardGUI::Find();
  if (!popup) return;
  popup->ShowAward(LocalisationManager::GetValue("got_award"),
                   isLocalised ? LocalisationManager::GetValue(e.localised_Name) : e.localName, e.localImage);
}

void SocialManager::ReportDelayedAchievement(std::string_view id) {
  // The name is copied because the view's text may be gone when the report runs 1.5 seconds later.
  InvokeRealtime(kDelayedReport, [this, name = std::string(id)] { ReportAchievemnt(name); });
}

qe::Routine SocialManager::c_ReportAchievemnt(std::string name) {
  co_await qe::WaitForSecondsRealtime(kDelayedReport);
  ReportAchievemnt(name);
}

// Numbers start at 1: with five entries, 1 to 5 give indexes 0 to 4, while 0 and 6 give null. The
// pointer leads into the vector, so adding or removing entries can invalidate it.
SocialManager::AchievementEntry* SocialManager::getAchievementByNumber(int32_t i) {
  if (i < 1 || size_t(i) > achievements.size()) return nullptr;
  return &achievements[size_t(i) - 1];
}

// Searches from the end, so the last of several entries with one name wins; getAchievementData
// returns the first match instead.
SocialManager::AchievementEntry* SocialManager::getAchievementByName(std::string_view name) {
  for (size_t i = achievements.size(); i-- > 0;)
    if (achievements[i].Name == name) return &achievements[i];
  return nullptr;
}

SocialManager::AchievementEntry* SocialManager::getAchievementData(std::string_view id) {
  for (AchievementEntry& e : achievements)
    if (e.ID_android == id) return &e;
  return nullptr;
}

const PlatformAchievement* SocialManager::getAchievement(std::string_view id) const {
  auto it = _achievementDict.find(id);
  return it == _achievementDict.end() ? nullptr : &it->second;
}

// When the player is not signed in, this only starts a sign-in; the view needs another call once
// that has succeeded.
void SocialManager::BT_ShowAchievements() {
  SocialManager* s = instance.get();
  if (!s) return;
  if (s->platform_->IsAuthenticated())
    s->platform_->ShowAchievementsUI();
  else
    s->SignInAfter(kSignInDelay);
}

void SocialManager::BT_ShowLiderboard(std::string_view ID_board) {
  if (SocialManager* s = instance.get()) s->platform_->ShowLeaderboardUI(ID_board);
}

void SocialManager::ReportScore(int64_t score, std::string_view ID_board) {
  // An empty board id falls back to bestScore_android.
  const std::string board(ID_board.empty() ? std::string_view(bestScore_android) : ID_board);
  qe::Ref<SocialManager> self(this);
  platform_->ReportScore(score, board, [self](bool ok) {
    SocialManager* s = self.get();
    if (!s) return;
    if (ok)
      s->Say("successful");
    else
      qe::Log::Warn("failed");
  });
}

void SocialManager::LogIn() { SignInAfter(kSignInDelay); }
void SocialManager::BT_Authenticate() { SignInAfter(kSignInDelay); }
void SocialManager::i_Start() { SignInAfter(kSignInDelay); }

void SocialManager::Reset() {}

void SocialManager::SignInAfter(double seconds) {
  InvokeRealtime(seconds, [this] { Authenticate(); });
}

// The answer is only logged here; Update learns of success by asking IsAuthenticated itself.
void SocialManager::Authenticate() {
  Say("Trying to autentificate");
  qe::Ref<SocialManager> self(this);
  platform_->Authenticate([self](bool ok) {
    if (SocialManager* s = self.get()) s->Say(std::string("OnProcessAuthentication: ") + TrueFalse(ok));
  });
}
