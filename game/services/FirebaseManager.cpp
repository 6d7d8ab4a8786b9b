/*
 * Sends the game's events to two analytics services and brings remotely set values into the
 * running game. Start checks the dependencies, then registers the current field values as defaults
 * and schedules a fetch; a successful fetch leads through GrabData, which fills the fields, to
 * ChangeGameData, which copies them into the ads and game managers. The fields are therefore both
 * the fallback and the working copy. One of them, `count`, also decides whether some of the coin
 * and ad reports go out.
 */
#include "game/services/FirebaseManager.h"

#include <limits>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/time/DateText.h"
#include "game/ads/AdsManager.h"
#include "game/core/GameManager.h"

qe::Ref<FirebaseManager> FirebaseManager::instance;

namespace names = qe::AnalyticsNames;
using qe::Services::Analytics;
using qe::Services::EngineEvents;

namespace {
std::string Orange(const std::string& text) { return "<color=orange>" + text + "</color>"; }
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

void FirebaseManager::Verbose(const std::string& line) const {
  if (isVerbose) qe::Log::Info(line);
}

// The first instance wins. A later one destroys its own object and never sets `registered_`.
void FirebaseManager::Awake() {
  if (instance && instance.get() != this) {
    qe::Destroy(gameObject());
    return;
  }
  registered_ = true;
  instance = this;
}

void FirebaseManager::Start() {
  // A duplicate may still reach Start before its destruction takes effect; it must not initialise
  // the services a second time.
  if (!registered_) return;
  qe::Ref<FirebaseManager> self(this);
  qe::Services::Remote().CheckDependencies([self](bool available, const std::string& status) {
    FirebaseManager* fm = self.get();
    if (!fm) return;
    // Without the dependencies neither the login event nor the fetch happens, and the managers
    // keep their own values.
    if (!available) {
      if (fm->isVerbose) qe::Log::Error("Could not resolve all dependencies: " + status);
      return;
    }
    // The defaults must be registered before the fetch, which follows a second later. The
    // component may be destroyed during that second, so the inner callback tests the reference
    // again.
    fm->InitAnalytics();
    fm->InitRemoteConfig();
    fm->InvokeRealtime(1.0, [self] {
      if (FirebaseManager* f = self.get()) f->FetchDataAsync();
    });
  });
}

// ---- Reports

void FirebaseManager::StartLevel(std::string value) {
  EngineEvents().LevelStart(value);
  Verbose(Orange("Start level " + value));
  Analytics().LogEvent("Level_" + value + "_Start");
}

void FirebaseManager::SkipLevel(std::string value) {
  EngineEvents().LevelSkip(value);
  Verbose(Orange("Skip level " + value));
  Analytics().LogEvent("Level_" + value + "_Skip");
}

void FirebaseManager::FinishLevel(std::string value) {
  EngineEvents().LevelComplete(value);
  Verbose(Orange("Fifnished level " + value));
  Analytics().LogEvent("Level_" + value + "_Finish");
}

void FirebaseManager::LoseLevel(std::string value) {
  EngineEvents().LevelFail(value);
  Verbose(Orange("Lose level " + value));
  Analytics().LogEvent("Level_" + value + "_Fail");
}

void FirebaseManager::TutorialStart() {
  EngineEvents().TutorialStart();
  Verbose(Orange("Tutorial Start"));
  Analytics().LogEvent(names::kEventTutorialBegin);
}

void FirebaseManager::TutorialFinish() {
  EngineEvents().TutorialComplete();
  Verbose(Orange("Tutorial Finish"));
  Analytics().LogEvent(names::kEventTutorialComplete);
}

void FirebaseManager::EarnCoins(int32_t value, std::string fromWhere, std::string itemName) {
  EngineEvents().ItemAcquired(qe::EngineAnalytics::Currency::Soft, fromWhere, value, itemName);
  // The engine's service hears of every gain, the analytics service only of those above 200: 200
  // coins are left out, 201 are sent. A `count` of 3 holds this report back altogether, as it does
  // in SpendCoins and AdsEvent.
  if (value > 200 && count != 3) {
    Verbose(Orange("Earn coins " + std::to_string(value)));
    Analytics().LogEvent(names::kEventEarnVirtualCurrency,
                         {{names::kParameterValue, value}, {names::kParameterVirtualCurrencyName, "coins"}});
  }
}

void FirebaseManager::SpendCoins(int32_t value, std::string itemName, std::string fromWhere) {
  EngineEvents().ItemAcquired(qe::EngineAnalytics::Currency::Soft, fromWhere, value, itemName);
  if (count != 3) {
    Verbose(Orange("Spend coins " + std::to_string(value) + " " + itemName));
    Analytics().LogEvent(names::kEventSpendVirtualCurrency, {{names::kParameterValue, value},
                                                             {names::kParameterVirtualCurrencyName, "coins"},
                                                             {names::kParameterItemName, itemName}});
  }
}

void FirebaseManager::Event(std::string name, std::string adsSubType, float value) {
  std::string shown = std::to_string(value);
  // Only the log text changes here: 2.0 is shown as "2", while 2.5 keeps the six decimals of
  // to_string, "2.500000". Both services get the number itself.
  if (value == float(int64_t(value))) shown = std::to_string(int64_t(value));
  Verbose(Orange("Sand Event " + name + " " + adsSubType + " " + shown));
  // The sub type is the parameter's name here, while the engine's service gets it as the value of
  // "sub".
  Analytics().LogEvent(name, {{adsSubType, double(value)}});
  EngineEvents().CustomEvent(name, {{"sub", adsSubType}, {"value", double(value)}});
}

void FirebaseManager::AdsEvent(std::string adsType, std::string adsSubType, std::string itemName) {
  // Only rewarded ads count as completed for the engine's service. This happens before the `count`
  // test and does not depend on it.
  if (adsType == "ADS_Rewarded") EngineEvents().AdComplete("", "", {{"item_name", itemName}});
  if (count != 3) {
    Verbose(Orange("Ads Event " + adsType + " " + itemName));
    Analytics().LogEvent(adsType, {{adsSubType, itemName}});
  }
}

// Screen visits go to the engine's service alone.
void FirebaseManager::ReportScreenVisit(std::string screenName, std::string fromScreen) {
  EngineEvents().ScreenVisit(screenName, {{"from_screen", fromScreen}});
}

// ---- Remote values

void FirebaseManager::InitAnalytics() {
  // Collection is switched on first, so that the login event is logged with it on.
  Analytics().SetCollectionEnabled(true);
  Analytics().LogEvent(names::kEventLogin);
}

// The defaults are whatever the fields hold now, including values authored in the scene. The keys
// must match those GrabData reads, or a remote value never reaches its field.
void FirebaseManager::InitRemoteConfig() {
  using V = qe::RemoteConfig::Value;
  std::vector<std::pair<std::string, V>> d;
  d.emplace_back("ads", V(ads));
  d.emplace_back("ab1", V(ab1));
  d.emplace_back("ab2", V(ab2));
  d.emplace_back("ab3", V(ab3));
  d.emplace_back("ab4", V(ab4));
  d.emplace_back("typeDelay", V(typeDelay));
  d.emplace_back("count", V(int64_t(count)));
  d.emplace_back("firstTimeAdsInLevel", V(int64_t(firstTimeAdsInLevel)));
  d.emplace_back("delay", V(int64_t(delay)));
  d.emplace_back("useBanners", V(useBanners));
  const int32_t* worlds[] = {&world2, &world3, &world4, &world5, &world6, &world7, &world8, &world9, &world10};
  // i = 0 gives "world2" and i = 8 gives "world10", so the order of the pointer table must follow
  // the names.
  for (int i = 0; i < 9; ++i) d.emplace_back("world" + std::to_string(i + 2), V(int64_t(*worlds[i])));
  d.emplace_back("countExtraStar", V(int64_t(countExtraStar)));
  qe::Services::Remote().SetDefaults(std::move(d));
  Verbose("RemoteConfig configured and ready!");
}

void FirebaseManager::FetchDataAsync() {
  Verbose("Fetching data...");
  // The fetch may outlive the component, so its answer is dropped when the reference has gone
  // empty.
  qe::Ref<FirebaseManager> self(this);
  qe::Services::Remote().Fetch(0, [self](qe::RemoteConfig::FetchOutcome o) {
    if (FirebaseManager* fm = self.get()) fm->FetchComplete(o);
  });
}

void FirebaseManager::FetchComplete(qe::RemoteConfig::FetchOutcome outcome) {
  using RC = qe::RemoteConfig;
  // The outcome is only logged. What happens next depends on the last fetch status below, and the
  // fields are read again only on Success.
  switch (outcome) {
    case RC::FetchOutcome::Canceled: Verbose("Fetch canceled."); break;
    case RC::FetchOutcome::Faulted: Verbose("Fetch encountered an error."); break;
    case RC::FetchOutcome::Completed: Verbose("Fetch completed successfully!"); break;
  }
  RC& rc = qe::Services::Remote();
  const RC::FetchInfo info = rc.info();
  switch (info.lastStatus) {
    case RC::LastFetchStatus::Success: {
      qe::Ref<FirebaseManager> self(this);
      // The time is copied out because `info` is a local that may be gone when the callback runs.
      const int64_t when = info.fetchTimeMicros;
      rc.Activate([self, when](bool) {
        if (FirebaseManager* fm = self.get())
          fm->Verbose("Remote data loaded and ready (last fetch time " + qe::DateText::FormatDateTime(when) + ").");
      });
      GrabData();
      break;
    }
    // A failed fetch changes no field and does not call ChangeGameData, so the managers keep what
    // they had.
    case RC::LastFetchStatus::Failure:
      if (info.reason == RC::FailureReason::Throttled)
        Verbose("Fetch throttled until " + qe::DateText::FormatDateTime(info.throttledEndTimeMicros));
      else if (info.reason == RC::FailureReason::Error)
        Verbose("Fetch failed for unknown reason");
      break;
    case RC::LastFetchStatus::Pending: Verbose("Latest Fetch call still pending."); break;
    case RC::LastFetchStatus::None: break;
  }
}

// Each read leaves its field alone when the service has no value for the key, so a partial set of
// remote values is fine.
void FirebaseManager::GrabData() {
  qe::RemoteConfig& rc = qe::Services::Remote();
  auto readBool = [&rc](const char* key, bool& field) {
    if (std::optional<bool> v = rc.GetBool(key)) field = *v;
  };
  // Integers outside 32 bits keep the field (cutting them down would turn 3000000000 negative).
  auto readInt = [&rc](const std::string& key, int32_t& field) {
    std::optional<int64_t> v = rc.GetLong(key);
    if (!v) return;
    // The comparison is done in 64 bits, before the cast: 2147483647 is stored, 2147483648 is
    // refused with a warning.
    if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) {
      qe::Log::Warn("remote config: " + rc.url() + ": \"" + key + "\": " + std::to_string(*v) +
                    " does not fit 32 bits; value kept");
      return;
    }
    field = int32_t(*v);
  };
  readBool("ads", ads);
  readBool("ab1", ab1);
  readBool("ab2", ab2);
  readBool("ab3", ab3);
  readBool("ab4", ab4);
  if (std::optional<std::string> v = rc.GetString("typeDelay")) typeDelay = *v;
  readInt("delay", delay);
  readInt("count", count);
  readInt("firstTimeAdsInLevel", firstTimeAdsInLevel);
  readBool("useBanners", useBanners);
  // Same order as in InitRemoteConfig, this time with writable pointers, so that readInt fills the
  // fields in place.
  int32_t* worlds[] = {&world2, &world3, &world4, &world5, &world6, &world7, &world8, &world9, &world10};
  for (int i = 0; i < 9; ++i) readInt("world" + std::to_string(i + 2), *worlds[i]);
  readInt("countExtraStar", countExtraStar);
  if (isVerbose) {
    qe::Log::Info("Current Data:");
    qe::Log::Info(std::string("ads: ") + TrueFalse(ads));
    qe::Log::Info(std::string("ab1: ") + TrueFalse(ab1));
    qe::Log::Info(std::string("ab2: ") + TrueFalse(ab2));
    qe::Log::Info(std::string("ab3: ") + TrueFalse(ab3));
    qe::Log::Info(std::string("ab4: ") + TrueFalse(ab4));
    qe::Log::Info("typeDelay: " + typeDelay);
    qe::Log::Info("delay: " + std::to_string(delay));
    qe::Log::Info("count: " + std::to_string(count));
    qe::Log::Info("firstTimeAdsInLevel: " + std::to_string(firstTimeAdsInLevel));
    qe::Log::Info(std::string("useBanners: ") + TrueFalse(useBanners));
    for (int i = 0; i < 9; ++i) qe::Log::Info("world" + std::to_string(i + 2) + ": " + std::to_string(*worlds[i]));
    qe::Log::Info("countExtraStar: " + std::to_string(countExtraStar));
  }
  // Runs after all the reads, so the managers receive one complete set of values.
  ChangeGameData();
}

void FirebaseManager::ChangeGameData() {
  AdsManager* am = AdsManager::instance.get();
  // An ads manager that declines remote values stops the whole step, the star table included. With
  // no ads manager in the scene, the game manager is still updated.
  if (am && !am->getRemoteConfig) return;
  if (am) {
    am->isAdsAllowed = ads;
    // Any text other than "delay" or "count" leaves the ads manager's mode as it was.
    if (typeDelay == "delay") am->typeDelay = AdsManager::TypeDelay::Delay;
    else if (typeDelay == "count") am->typeDelay = AdsManager::TypeDelay::Count;
    am->adsCount = count;
    am->adsDelay = delay;
    am->isUseBanner = useBanners;
  }
  if (GameManager* gm = GameManager::instance.get()) {
    // Entries 1 to 9 from world2 to world10; a shorter authored table is not grown.
    const int32_t worlds[] = {world2, world3, world4, world5, world6, world7, world8, world9, world10};
    // Entry 0 is never written. A table of 5 entries takes world2 to world5 in entries 1 to 4, and
    // the remaining values are not used.
    for (size_t i = 1; i <= 9 && i < gm->starsForOpenStage.size(); ++i) gm->starsForOpenStage[i] = worlds[i - 1];
    gm->countExtraStar = countExtraStar;
  }
}

// A new remote value needs more than its line here: a default in InitRemoteConfig, a read in
// GrabData under the same key and, if a manager is to see it, a copy in ChangeGameData.
void FirebaseManager::Describe(qe::Reflect<FirebaseManager> r) {
  r.Static(&FirebaseManager::instance);
  QE_FIELD(r, isVerbose);
  QE_FIELD(r, ads);
  QE_FIELD(r, ab1);
  QE_FIELD(r, ab2);
  QE_FIELD(r, ab3);
  QE_FIELD(r, ab4);
  QE_FIELD(r, firstTimeAdsInLevel);
  QE_FIELD(r, typeDelay);
  QE_FIELD(r, delay);
  QE_FIELD(r, count);
  QE_FIELD(r, useBanners);
  QE_FIELD(r, world2);
  QE_FIELD(r, world3);
  QE_FIELD(r, world4);
  QE_FIELD(r, world5);
  QE_FIELD(r, world6);
  QE_FIELD(r, world7);
  QE_FIELD(r, world8);
  QE_FIELD(r, world9);
  QE_FIELD(r, world10);
  QE_FIELD(r, countExtraStar);
  // The methods listed take no argument or a single string; the reports with more arguments are
  // not in the list.
  QE_METHOD(r, StartLevel);
  QE_METHOD(r, SkipLevel);
  QE_METHOD(r, FinishLevel);
  QE_METHOD(r, LoseLevel);
  QE_METHOD(r, TutorialStart);
  QE_METHOD(r, TutorialFinish);
  QE_METHOD(r, InitAnalytics);
  QE_METHOD(r, InitRemoteConfig);
  QE_METHOD(r, FetchDataAsync);
  QE_METHOD(r, GrabData);
  QE_METHOD(r, ChangeGameData);
}
