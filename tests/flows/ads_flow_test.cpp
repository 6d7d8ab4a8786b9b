// The whole game headless with a scripted ad network and scripted web answers: when the ad
// network starts, load retries, paying gifts, the after-ad continuation, the skip offer, the
// remote values and what both analytics files hear while a level is played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "engine/net/ScriptedWebBackend.h"
#include "engine/platform/Platform.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "engine/time/Time.h"
#include "game/ads/AdsManager.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/level_support.h"
#include "game/progress/Progress.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/WinMenu.h"
#include "game/services/FirebaseManager.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Replaces the configured address, so the scripted backend can recognise the fetch. The bad
// document test also looks for it in the log.
constexpr const char* kRemoteUrl = "https://config.test/remote.json";

// Boots the game from its Preloader scene with a scripted web backend and ad network. A test calls
// Boot first, since the pointers below are empty until then, and may change the network or the
// managers before the remote answer arrives, about one second in.
class AdsFlow : public ::testing::Test {
 protected:
  // `remote`: the remote document served, empty for none (the fetch then fails).
  void Boot(std::string remote = "", std::string dataFolder = "") {
    // Set before the harness is built, so the game starts with the folder in place. The override
    // is global, which is why TearDown clears it.
    qe::Platform::SetDataFolderOverride(dataFolder);
    web = std::make_shared<qe::ScriptedWebBackend::Shared>();
    // Captures the document by value because the answer is asked for long after Boot has returned.
    // Requests to other addresses get a network error.
    web->answer = [remote](const qe::WebRequest& r) {
      if (r.url == kRemoteUrl && !remote.empty()) return qe::ScriptedWebBackend::Ok(remote);
      qe::WebResponse no;
      no.error = qe::WebError::Network;
      return no;
    };
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = level_test::LevelAssets();
    o.installers.push_back([this](qe::Engine& e) {
      // The settings come from the game's own file with just the remote address replaced, so tests
      // can compare keys and ad units with what the game would use.
      qe::ServiceSettings s = qe::ServiceSettings::Load(e.options().assetsDir + "/config/services.json");
      s.remoteConfigUrl = kRemoteUrl;
      qe::InstallWeb(e, std::make_unique<qe::ScriptedWebBackend>(web), s.web);
      auto n = std::make_unique<qe::ScriptedAdNetwork>();
      // Taken before the pointer is moved into the services. The test keeps a plain pointer to
      // script the network and must not use it once the harness is gone.
      net = n.get();
      qe::InstallServices(e, {.settings = s, .adNetwork = std::move(n)});
    });
    for (auto& i : HeadlessInstallers()) o.installers.push_back(i);
    o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
    h = std::make_unique<qe::Harness>(o);
    ASSERT_TRUE(h->Load("Preloader"));
    // Time zero for these tests is the ad manager's first tick, not the start of the engine, so
    // scene loading does not shift the expected seconds.
    ASSERT_TRUE(h->StepUntil([] { return AdsManager::instance && AdsManager::instance->tick > 0; }, 300));
    startFrame = h->engine().clocks().frame;
    ads = AdsManager::instance.get();
    gm = GameManager::instance.get();
    fm = FirebaseManager::instance.get();
    mm = MenuManager::instance.get();
    ASSERT_TRUE(ads && gm && fm && mm);
  }
  void TearDown() override { qe::Platform::SetDataFolderOverride(""); }

  // Counts engine frames at 60 a second, so it keeps running while the game's time scale is 0.
  double SecondsSinceStart() const { return double(h->engine().clocks().frame - startFrame) / 60.0; }
  // Goes to a moment, not by an amount: StepTo(1.9) followed by StepTo(2.1) runs about 12 frames,
  // and a moment already past runs none.
  void StepTo(double seconds) {
    while (SecondsSinceStart() < seconds) h->Step(1);
  }
  // The SDK up and an advertisement loaded (the remote "ads" flag lets it start at 2 s).
  void ReadyAd() {
    ASSERT_TRUE(h->StepUntil([&] { return ads->IsRewardedVideoReady(); }, 60 * 15));
  }
  void Enter(int level) {
    mm->mainMenu->Hide();
    gm->levelType = GameManager::TypeOfGame::Level;
    gm->LoadLevel(level);
    // The instance is tested first because it can be null until the level has loaded.
    ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 60));
    h->StepSeconds(0.6);
  }
  // Returns the event names in the order they were logged. Lines that do not parse as JSON are
  // skipped.
  std::vector<std::string> Events(qe::AnalyticsLog& log) const {
    std::vector<std::string> out;
    for (const std::string& l : log.recent())
      if (auto v = qe::JsonValue::Parse(l)) out.push_back((*v)["event"].AsString());
    return out;
  }
  static bool Has(const std::vector<std::string>& v, const std::string& e) {
    return std::find(v.begin(), v.end(), e) != v.end();
  }

  std::shared_ptr<qe::ScriptedWebBackend::Shared> web;
  qe::ScriptedAdNetwork* net = nullptr;
  std::unique_ptr<qe::Harness> h;
  int64_t startFrame = 0;
  // These four point at objects the harness owns. Boot sets them again, so they are stale between
  // a reset of the harness and the next Boot.
  AdsManager* ads = nullptr;
  GameManager* gm = nullptr;
  FirebaseManager* fm = nullptr;
  MenuManager* mm = nullptr;
};

// ---- When the network starts

TEST_F(AdsFlow, WithoutTheRemoteFlagTheNetworkStartsAfterTheEleventhSecond) {
  Boot();
  StepTo(10.9);
  EXPECT_EQ(net->initializeCalls, 0);
  // The first tick is at second 0 and one follows each second, so at 10.9 s the count is 1 + 10 =
  // 11. The next tick starts the network and sets the count to 100.
  EXPECT_EQ(ads->tick, 11);
  StepTo(11.1);
  EXPECT_EQ(net->initializeCalls, 1);
  EXPECT_EQ(ads->tick, 100);
  EXPECT_EQ(net->sdkKey, qe::Services::Settings().sdkKey);
  // Both sides of the check above come from the same settings and would agree on a cut or missing
  // key; the length catches that.
  EXPECT_EQ(net->sdkKey.size(), 86u);
  // The network answers the start a little later, and the first load follows that answer, so both
  // need these steps.
  h->Step(2);
  EXPECT_TRUE(ads->isAdsInited);
  ASSERT_EQ(net->loadCalls, 1);
  EXPECT_EQ(net->loadedUnits[0], qe::Services::Settings().rewardedAdUnitDesktop);
  StepTo(20);
  EXPECT_EQ(net->initializeCalls, 1);  // once per run
}

TEST_F(AdsFlow, TheRemoteFlagStartsItAtTheFirstWholeSecondAfter) {
  Boot(R"({"ads": true})");
  StepTo(1.9);
  EXPECT_TRUE(ads->isAdsAllowed);  // arrived just after one second
  EXPECT_EQ(net->initializeCalls, 0);
  // The flag is acted on at a tick. It came just after the tick at 1 s, so the one at 2 s is the
  // first that can start the network.
  StepTo(2.1);
  EXPECT_EQ(net->initializeCalls, 1);
  EXPECT_EQ(ads->tick, 100);
}

TEST_F(AdsFlow, FailedLoadsRetryAfterGrowingDelaysOnGameTime) {
  Boot(R"({"ads": true})");
  // Set before the network starts at 2 s, so the very first load fails too.
  net->fill = false;
  std::vector<double> at;
  int seen = 0;
  // Nine loads give eight gaps. They add up to 2 + 4 + 8 + 16 + 32 + 3 * 64 = 254 s, so 400 s
  // leaves room and still ends the loop if the retries stop.
  while (at.size() < 9 && SecondsSinceStart() < 400) {
    h->Step(1);
    if (net->loadCalls != seen) {
      seen = net->loadCalls;
      at.push_back(qe::Time::time());
    }
  }
  ASSERT_EQ(at.size(), 9u);
  // The delay is 2 to the power of the attempt, held at 64 from the sixth on. The 0.05 s allowed
  // is three frames, for the time a failure takes to come back.
  const double want[] = {2, 4, 8, 16, 32, 64, 64, 64};
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(at[i + 1] - at[i], want[i], 0.05) << "retry " << i + 1;
  // Lets the ninth failure arrive. The attempt count goes on past the point where the delay stops
  // growing.
  h->Step(1);
  EXPECT_EQ(ads->rewardedRetryAttempt, 9);
  // A frozen game asks for nothing; a load that fills resets the sequence.
  qe::Time::SetTimeScale(0);
  // Longer than the 64 s delay that is pending, so a retry timed on real seconds would show up
  // here.
  h->StepSeconds(100);
  EXPECT_EQ(net->loadCalls, seen);
  qe::Time::SetTimeScale(1);
  net->fill = true;
  ASSERT_TRUE(h->StepUntil([&] { return net->loadCalls > seen; }, 60 * 70));
  h->Step(2);
  EXPECT_EQ(ads->rewardedRetryAttempt, 0);
  EXPECT_TRUE(ads->IsRewardedVideoReady());
  net->fill = false;
  ads->CacheRewarded();
  const double t0 = qe::Time::time();
  // Read after CacheRewarded, so its own load is not mistaken for the retry. The wait is 2 s
  // again, which shows that the earlier success reset the sequence.
  const int before = net->loadCalls;
  ASSERT_TRUE(h->StepUntil([&] { return net->loadCalls > before; }, 60 * 5));
  EXPECT_NEAR(qe::Time::time() - t0, 2, 0.05);
}

// ---- Paying gifts

TEST_F(AdsFlow, ACompletedAdvertisementCountsThenPaysThenReports) {
  Boot(R"({"ads": true})");
  ReadyAd();
  const int32_t before = Progress::AdsCount();
  // -1 means the handler has not run. It later holds the count the handler saw, which shows that
  // the advertisement is counted before the gift is paid.
  int32_t seenByHandler = -1;
  ads->rewardedItem[0].giftEvent.AddListener([&] { seenByHandler = Progress::AdsCount(); });  // "spin"
  // This scale and the one set next differ, so the check after the advertisement can tell which of
  // the two is restored.
  gm->timeScale = 1;
  qe::Time::SetTimeScale(2.5f);  // a level sped the game up
  ads->ShowRewardedVideo("spin");
  h->Step(1);
  EXPECT_TRUE(net->showing());
  EXPECT_EQ(qe::Time::timeScale(), 0.0f);
  h->StepSeconds(1);
  EXPECT_EQ(qe::Time::timeScale(), 0.0f);
  net->Complete();
  // No step comes between Complete and these checks: counting, paying and restoring the time scale
  // all happen inside the call.
  EXPECT_EQ(Progress::AdsCount(), before + 1);
  EXPECT_EQ(seenByHandler, before + 1);
  EXPECT_EQ(qe::Time::timeScale(), 1.0f);  // the recorded scale, not the level's
  const auto& lines = qe::Services::AnalyticsFile().recent();
  // The guard is needed because back() on an empty list is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(R"("event":"ADS_Rewarded","params":{"items":"spin"})"), std::string::npos) << lines.back();
  EXPECT_TRUE(Has(Events(qe::Services::EngineAnalyticsFile()), "ad_complete"));
  // The next one is on its way.
  h->Step(2);
  EXPECT_TRUE(ads->IsRewardedVideoReady());
}

TEST_F(AdsFlow, ClosedEarlyOrFailedToShowPaysNothing) {
  Boot(R"({"ads": true})");
  ReadyAd();
  const int32_t before = Progress::AdsCount();
  int paid = 0;
  // Listens on every entry, so a payment to the wrong gift would be noticed as well.
  for (auto& e : ads->rewardedItem) e.giftEvent.AddListener([&] { ++paid; });
  ads->ShowRewardedVideo("skinCount");
  h->Step(1);
  net->CloseEarly();
  EXPECT_EQ(qe::Time::timeScale(), 1.0f);
  ReadyAd();
  ads->ShowRewardedVideo("skinCount");
  h->Step(1);
  net->FailDisplay();
  // Gives a late payment or report time to turn up before the checks that there is none.
  h->Step(2);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(Progress::AdsCount(), before);
  EXPECT_EQ(qe::Time::timeScale(), 1.0f);
  EXPECT_FALSE(Has(Events(qe::Services::AnalyticsFile()), "ADS_Rewarded"));
}

TEST_F(AdsFlow, TheBackKeyBelongsToTheAdvertisementOnScreen) {
  Boot(R"({"ads": true})");
  ReadyAd();
  ads->ShowRewardedVideo("spin");
  h->Step(1);
  ASSERT_TRUE(h->PressKey("Escape"));
  // The same key opens the quit menu once the advertisement is closed, so this check cannot pass
  // just because the key does nothing.
  EXPECT_FALSE(mm->quitMenu->onScene);
  net->CloseEarly();
  h->Step(1);
  ASSERT_TRUE(h->PressKey("Escape"));
  EXPECT_TRUE(mm->quitMenu->onScene);
}

TEST_F(AdsFlow, TheLastRequestIsPaidAndAnUnknownNamePaysTheFirstEntry) {
  Boot(R"({"ads": true})");
  std::vector<std::string> paid;
  for (auto& e : ads->rewardedItem) {
    const std::string name = e.Name;
    e.giftEvent.AddListener([&paid, name] { paid.push_back(name); });
  }
  ReadyAd();
  ads->ShowRewardedVideo("spin");
  // Asked for before the first advertisement has finished, so it replaces the name. One completion
  // then pays "discount" and nothing for "spin".
  ads->ShowRewardedVideo("discount");
  h->Step(1);
  net->Complete();
  ReadyAd();
  ads->ShowRewardedVideo("no such gift");
  h->Step(1);
  net->CompleteHiddenFirst();  // the reward may come after the close
  ASSERT_EQ(paid.size(), 2u);
  EXPECT_EQ(paid[0], "discount");
  // The unknown name matches no entry and falls back to the first one in the table.
  EXPECT_EQ(paid[1], ads->rewardedItem[0].Name);
  // Nothing loaded: the name is kept, nothing else happens.
  net->fill = false;
  ads->CacheRewarded();
  h->Step(2);
  ads->ShowRewardedVideo("star");
  EXPECT_EQ(ads->currentGift, "star");
  h->Step(5);
  EXPECT_EQ(paid.size(), 2u);
}

TEST_F(AdsFlow, AStaticGiftPaysAfterTwoStepsWithoutCountingOrReporting) {
  Boot();
  h->Step(2);
  const int32_t before = Progress::AdsCount();
  int paid = 0;
  ads->rewardedItem[0].giftEvent.AddListener([&] { ++paid; });
  // GetStaticGift takes no name and pays the one stored here.
  ads->currentGift = "spin";
  ads->GetStaticGift();
  h->Step(1);  // one frame holds less than two 20 ms steps
  EXPECT_EQ(paid, 0);
  // Three frames are 50 ms in all, more than the 40 ms that two fixed steps take.
  h->Step(2);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(Progress::AdsCount(), before);
  EXPECT_FALSE(Has(Events(qe::Services::AnalyticsFile()), "ADS_Rewarded"));
}

// The game manager copies the analytics manager's remote default when it is created.
TEST_F(AdsFlow, TheAnalyticsManagerIsCreatedBeforeTheGameManager) {
  Boot();
  std::vector<std::string> roots;
  for (qe::GameObject* g : qe::SceneManager::GetSceneByName("Menu").GetRootGameObjects()) roots.push_back(g->name);
  // Gives the position among the scene's root objects, or the number of roots when the name is
  // missing. The two size checks below use that to require that the object exists.
  const auto at = [&](const char* n) { return std::find(roots.begin(), roots.end(), n) - roots.begin(); };
  EXPECT_LT(at("FirebaseManager"), at("GameManager"));
  EXPECT_LT(size_t(at("AdsManager")), roots.size());
  EXPECT_LT(size_t(at("FacebookManager")), roots.size());
  EXPECT_EQ(gm->countExtraStar, fm->countExtraStar);
}

// ---- The after-ad continuation

TEST_F(AdsFlow, ShowInterstitialFramesTheContinuationWithTheHalfShutter) {
  Boot();
  std::vector<std::string> order;
  ads->showHalfShutter.AddListener([&] { order.push_back("show"); });
  ads->hideHalfShutter.AddListener([&] { order.push_back("hide"); });
  ads->next.AddListener([&] { order.push_back("next"); });
  ads->restart.AddListener([&] { order.push_back("restart"); });
  ads->exit.AddListener([&] { order.push_back("exit"); });
  ads->ShowInterstitial(StateAfterAd::Exit);
  ads->ShowInterstitial(StateAfterAd::Next);
  // 7 is no named state. The half shutter still shows and hides, but no continuation runs, which
  // is why the expected list ends in a bare pair.
  ads->ShowInterstitial(static_cast<StateAfterAd>(7));
  const std::vector<std::string> want = {"show", "hide", "exit", "show", "hide", "next", "show", "hide"};
  EXPECT_EQ(order, want);
  // The processing screen went up and was told to go inside the call; its closing clip ends it.
  h->StepSeconds(1);
  EXPECT_FALSE(mm->processingMenu->onScene);
}

TEST_F(AdsFlow, RestartFromTheLevelScreenRestartsOnce) {
  Boot();
  Enter(1);
  const int restarts = gm->countOfRestarts;
  ads->ShowInterstitial(StateAfterAd::Restart);
  ASSERT_TRUE(h->StepUntil([&] { return gm->countOfRestarts == restarts + 1; }, 120));
  // Two more seconds would expose a second restart started by the same request.
  h->StepSeconds(2);
  EXPECT_EQ(gm->countOfRestarts, restarts + 1);
  EXPECT_TRUE(qe::SceneManager::GetSceneByName("Level_1_1").isLoaded());
  EXPECT_TRUE(Has(Events(qe::Services::AnalyticsFile()), "Level_1_1_Fail"));
}

// ---- The skip offer

TEST_F(AdsFlow, TheSkipOfferNeedsTheRestartsAndAReadyAdvertisement) {
  Boot(R"({"ads": true})");
  // The network is allowed to start but has nothing to show, so the missing advertisement is what
  // holds the offer back once the restarts are enough.
  net->fill = false;
  Enter(1);
  gm->countOfRestarts = -1;  // entered from the level list
  auto restart = [&] {
    const int n = gm->countOfRestarts;
    gm->RestartLevel();
    // The count may change before the level is ready again, so both are waited for.
    ASSERT_TRUE(h->StepUntil([&] { return gm->countOfRestarts == n + 1 && Universe::instance && Universe::instance->canTap; }, 200));
    h->StepSeconds(0.6);
  };
  for (int i = 0; i < 4; ++i) {
    restart();
    EXPECT_FALSE(gm->shouldShowSkipLevel()) << "restart " << i + 1;
  }
  // Four restarts from -1 give 3, which is enough. The offer appears as soon as an advertisement
  // is loaded and goes away again at 2.
  EXPECT_EQ(gm->countOfRestarts, 3);
  net->fill = true;
  // Asks for a load at once instead of waiting for the pending retry.
  ads->CacheRewarded();
  h->Step(2);
  EXPECT_TRUE(gm->shouldShowSkipLevel());
  gm->countOfRestarts = 2;
  EXPECT_FALSE(gm->shouldShowSkipLevel());
  gm->countOfRestarts = 3;
  // The skip gift: the win screen with no stars, reported under the stage form.
  ads->ShowRewardedVideo("skip");
  h->Step(1);
  net->Complete();
  h->Step(2);
  auto* win = dynamic_cast<WinMenu*>(mm->winMenu.get());
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->onScene);
  EXPECT_EQ(win->countOfStars, 0);
  const auto events = Events(qe::Services::AnalyticsFile());
  EXPECT_TRUE(Has(events, "Level_1_1_Skip"));
  EXPECT_TRUE(Has(Events(qe::Services::EngineAnalyticsFile()), "level_skip"));
}

// ---- Remote values and the reporters

TEST_F(AdsFlow, EarnCoinsReachesTheAnalyticsServiceOnlyAbove200) {
  Boot();
  h->Step(2);  // collection on
  fm->EarnCoins(200, "Wheel", "coins");
  fm->EarnCoins(201, "Wheel", "coins");
  int earn = 0;
  for (const auto& e : Events(qe::Services::AnalyticsFile())) earn += e == "earn_virtual_currency";
  int items = 0;
  for (const auto& e : Events(qe::Services::EngineAnalyticsFile())) items += e == "item_acquired";
  // The limit is strict: 200 stays out and 201 goes in. The engine's own file has no such limit
  // and hears both.
  EXPECT_EQ(earn, 1);
  EXPECT_EQ(items, 2);
}

TEST_F(AdsFlow, RemoteCountThreeSilencesCoinAndAdEventsOnly) {
  Boot(R"({"count": 3, "typeDelay": "weird", "delay": 7, "useBanners": true, "world2": 40, "countExtraStar": 9})");
  // Set before the document arrives and different from the default, Delay, so the check below
  // shows that a bad word leaves the value alone and does not reset it.
  ads->typeDelay = AdsManager::TypeDelay::Count;
  StepTo(1.5);
  EXPECT_EQ(fm->count, 3);
  EXPECT_EQ(ads->adsCount, 3);
  EXPECT_EQ(ads->adsDelay, 7);
  EXPECT_TRUE(ads->isUseBanner);
  EXPECT_EQ(ads->typeDelay, AdsManager::TypeDelay::Count);  // "weird" leaves it
  EXPECT_EQ(fm->typeDelay, "weird");
  EXPECT_EQ(gm->countExtraStar, 9);
  ASSERT_GE(gm->starsForOpenStage.size(), 2u);
  // "world2" lands at index 1, since the list counts stages from 0. The first stage keeps its 0.
  EXPECT_EQ(gm->starsForOpenStage[1], 40);
  EXPECT_EQ(gm->starsForOpenStage[0], 0);
  // Other lines are already in both files by now, so the checks compare growth from here.
  const size_t a0 = qe::Services::AnalyticsFile().recent().size();
  const size_t e0 = qe::Services::EngineAnalyticsFile().recent().size();
  fm->EarnCoins(500, "Wheel", "coins");
  fm->SpendCoins(100, "spin", "WheelMenu");
  fm->AdsEvent("ADS_Rewarded", "items", "spin");
  EXPECT_EQ(qe::Services::AnalyticsFile().recent().size(), a0);
  // One line for each of the three calls, the same calls that left the other file unchanged.
  EXPECT_EQ(qe::Services::EngineAnalyticsFile().recent().size(), e0 + 3);
  fm->StartLevel("2_3");
  fm->TutorialStart();
  fm->Event("Rating", "ok", 1);
  const auto events = Events(qe::Services::AnalyticsFile());
  EXPECT_EQ(events.size(), a0 + 3);
  EXPECT_TRUE(Has(events, "Level_2_3_Start"));
  EXPECT_TRUE(Has(events, "tutorial_begin"));
  EXPECT_TRUE(Has(events, "Rating"));
}

TEST_F(AdsFlow, WithGetRemoteConfigOffValuesAreFetchedButNotApplied) {
  Boot(R"({"ads": true, "count": 3, "world2": 40, "countExtraStar": 9, "typeDelay": "count"})");
  // Switched off after Boot but before the answer comes. The analytics manager still stores the
  // values, while the ads and game managers keep their own.
  ads->getRemoteConfig = false;
  StepTo(1.5);
  EXPECT_TRUE(fm->ads);
  EXPECT_EQ(fm->count, 3);
  EXPECT_FALSE(ads->isAdsAllowed);
  EXPECT_EQ(ads->adsCount, 0);
  EXPECT_EQ(ads->typeDelay, AdsManager::TypeDelay::Delay);
  EXPECT_EQ(gm->countExtraStar, 0);
  EXPECT_EQ(gm->starsForOpenStage[1], 0);
}

TEST_F(AdsFlow, ABadRemoteDocumentKeepsTheSceneValues) {
  std::vector<std::string> lines;
  // Installed before Boot so that no complaint is missed. It writes into a local list, so it has
  // to be removed before the test returns.
  qe::Log::SetSink([&](qe::LogLevel, std::string_view l) { lines.emplace_back(l); });
  Boot(R"({"ads": "yes", "count": 3000000000, "delay": 4})");
  StepTo(1.5);
  qe::Log::SetSink(nullptr);
  // "yes" is a string and not a boolean, and 3000000000 is above 2147483647, the largest 32-bit
  // int. Both are refused one by one, without dropping the rest of the document.
  EXPECT_FALSE(fm->ads);
  EXPECT_EQ(fm->count, 0);
  EXPECT_EQ(fm->delay, 4);  // the good value still comes through
  int about = 0;
  for (const auto& l : lines) about += l.find(kRemoteUrl) != std::string::npos;
  EXPECT_EQ(about, 2) << "one line per bad value";
}

TEST_F(AdsFlow, VerboseManagersWriteTheirLines) {
  for (const bool good : {true, false}) {
    std::vector<std::string> lines;
    Boot(good ? R"({"ads": true, "typeDelay": "count"})" : "");
    qe::Log::SetSink([&](qe::LogLevel, std::string_view l) { lines.emplace_back(l); });
    // Set after Boot, which is early enough: the fetch is answered about a second later, so its
    // lines are written with the flags on.
    ads->isVerbose = fm->isVerbose = true;
    StepTo(2.5);
    ads->ShowInterstitial(StateAfterAd::Restart);
    fm->EarnCoins(250, "Wheel", "coins");
    qe::Log::SetSink(nullptr);
    auto has = [&](const std::string& text) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("RemoteConfig configured and ready!"));
    EXPECT_TRUE(has("Fetching data..."));
    EXPECT_TRUE(has("Tick: 2"));
    EXPECT_TRUE(has("Did state: Restart"));
    EXPECT_TRUE(has("<color=orange>Earn coins 250</color>"));
    if (good) {
      EXPECT_TRUE(has("Fetch completed successfully!"));
      EXPECT_TRUE(has("Current Data:"));
      EXPECT_TRUE(has("ads: True"));
      EXPECT_TRUE(has("ab1: False"));
      EXPECT_TRUE(has("typeDelay: count"));
      EXPECT_TRUE(has("Remote data loaded and ready (last fetch time "));
      EXPECT_TRUE(has("Rewarded ad loaded"));
    } else {
      EXPECT_TRUE(has("Fetch encountered an error."));
      EXPECT_TRUE(has("Fetch failed for unknown reason"));
      EXPECT_FALSE(has("Current Data:"));
    }
    // Takes the old engine down before the next round. Without it Boot would build the second
    // harness while the first still lives, because the old one is released only on assignment.
    h.reset();
  }
}

// ---- The gift table

// Every gift name a screen asks for (in the code, or bound in scene data) has an entry.
TEST_F(AdsFlow, EveryRequestedGiftNameHasAnEntry) {
  Boot();
  std::set<std::string> table;
  for (const auto& e : ads->rewardedItem) {
    table.insert(e.Name);
    EXPECT_FALSE(e.giftEvent.calls.empty()) << e.Name << " pays nothing";
  }
  // A fixed minimum; the scan below adds to it. These names are checked even where a call does not
  // spell its gift out in a form the patterns can find.
  std::set<std::string> asked = {"spin", "grabReward_coins", "grabReward_trail", "grabReward_spin", "freeCoins_1",
                                 "freeCoins_3", "skinCount", "skinGet", "discount", "skip", "star"};
  const fs::path root = fs::path(QUILLORY_ASSETS).parent_path();
  // Matches a literal name inside the call. A name passed in a variable is not seen here.
  const std::regex code(R"re(ShowRewardedVideo\(\s*"([^"]*)"\s*\))re");
  // Scene data is written with sorted keys: {"arg": NAME, "method": "ShowRewardedVideo", ...}
  const std::regex data(R"re("arg":\s*"([^"]*)",\s*"method":\s*"ShowRewardedVideo")re");
  for (const char* dir : {"game", "assets"})
    for (const auto& f : fs::recursive_directory_iterator(root / dir)) {
      if (!f.is_regular_file()) continue;
      std::ifstream in(f.path());
      // The extra parentheses keep this from being read as a function declaration.
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator it(text.begin(), text.end(), code), end; it != end; ++it) asked.insert((*it)[1]);
      for (std::sregex_iterator it(text.begin(), text.end(), data), end; it != end; ++it)
        if ((*it)[1].matched) asked.insert((*it)[1]);
    }
  for (const auto& name : asked) EXPECT_TRUE(table.count(name)) << "no gift entry for \"" << name << "\"";
}

// ---- A level played leaves its lines in both files

TEST_F(AdsFlow, ALevelPlayedLeavesItsLinesInBothFiles) {
  // A folder on disk is needed because this test reads the written files, not the lines kept in
  // memory.
  test_support::TempFolder dir("ads_flow");
  Boot("", dir.path());
  h->Step(2);
  gm->currentStage = 1;
  Enter(1);
  ASSERT_TRUE(h->Tap("Owl"));
  auto* win = dynamic_cast<WinMenu*>(mm->winMenu.get());
  ASSERT_TRUE(h->StepUntil([&] { return win->onScene; }, 240));
  h->Step(1);
  // Joins each event with its level. An event without one ends in a bare space, which is why the
  // expected names below have it.
  auto read = [&](const char* name) {
    std::vector<std::string> out;
    std::ifstream in(dir.File(name));
    for (std::string l; std::getline(in, l);)
      if (auto v = qe::JsonValue::Parse(l)) out.push_back((*v)["event"].AsString() + " " + (*v)["params"]["level"].AsString());
    return out;
  };
  const std::vector<std::string> a = read(qe::Services::kAnalyticsFile);
  const std::vector<std::string> e = read(qe::Services::kEngineAnalyticsFile);
  const std::vector<std::string> wantA = {"login ", "Level_1_1_Start ", "tutorial_begin ", "Level_1_1_Finish "};
  const std::vector<std::string> wantE = {"level_start 1_1", "tutorial_start ", "level_complete 1_1"};
  // Compares whole lists, so an extra, missing or misplaced line in either file fails the test.
  EXPECT_EQ(a, wantA);
  EXPECT_EQ(e, wantE);
}

}  // namespace
