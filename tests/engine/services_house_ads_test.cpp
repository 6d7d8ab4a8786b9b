// The house ad network headless: fill after the load time, the card made from its prefab and
// counting down in real time, early closing by the back key paying nothing, the close button
// paying after the countdown, failed fill, and the settings file's faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/services/HouseAdCard.h"
#include "engine/services/Services.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

// A rewarded ad is played through from load to close in a headless engine with input, UI and
// services installed. Boot starts the engine and turns each ad callback into a word in events,
// Load waits out the load time, and a test then shows the ad and steps frames while tapping or
// pressing keys. Comparing the whole events list checks the order of callbacks as well as their
// presence. The settings test at the end needs no engine and only parses texts.
class HouseAds : public ::testing::Test {
 protected:
  void Boot(bool fillFails) {
    qe::RegisterEngineTypes();
    qe::HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    o.installers.push_back([fillFails](qe::Engine& e) {
      qe::InstallInput(e);
      qe::InstallUi(e);
      // The shipped settings supply the house games; only the timings and the fill are overridden,
      // so the waits in the tests are short and known.
      qe::ServiceSettings s = qe::ServiceSettings::Load(e.options().assetsDir + "/config/services.json");
      s.houseAdLoadSeconds = 0.5;
      s.houseAdCountdownSeconds = 2;
      s.houseAdFillFails = fillFails;
      // With no network handed in, the services provide the house network themselves, which is the
      // one under test.
      qe::InstallServices(e, {.settings = s, .adNetwork = nullptr});
    });
    h = std::make_unique<qe::Harness>(o);
    h->Step(1);
    qe::AdNetwork& net = qe::Services::Ads();
    // The callbacks are attached before Initialize and before any load, so the first event is
    // recorded too.
    net.rewarded.loaded = [this](const std::string& u, const qe::AdInfo&) { events.push_back("loaded " + u); };
    net.rewarded.loadFailed = [this](const std::string&, const qe::AdError& e) {
      events.push_back("failed " + std::to_string(e.code));
    };
    net.rewarded.displayed = [this](const std::string&, const qe::AdInfo&) { events.push_back("displayed"); };
    net.rewarded.clicked = [this](const std::string&, const qe::AdInfo&) { events.push_back("clicked"); };
    net.rewarded.hidden = [this](const std::string&, const qe::AdInfo&) { events.push_back("hidden"); };
    net.rewarded.rewardReceived = [this](const std::string&, const std::string&, int, const qe::AdInfo&) {
      events.push_back("reward");
    };
    bool ready = false;
    // The callback refers to the local ready, so it has to run before Boot returns; the single
    // step below makes sure of that.
    net.Initialize("key", [&] { ready = true; });
    EXPECT_FALSE(ready);  // a later frame
    h->Step(1);
    EXPECT_TRUE(ready);
  }
  // Checks both sides of the 0.5 second load time: not ready after 0.4, decided after 0.6. It does
  // not assert success, because the test without fill uses it as well.
  void Load() {
    qe::Services::Ads().LoadRewarded(kUnit);
    h->StepSeconds(0.4);
    EXPECT_FALSE(qe::Services::Ads().IsRewardedReady(kUnit));
    h->StepSeconds(0.2);
  }
  // Looked up afresh on each call and null when no card is open, so a test never relies on a
  // pointer to a card that has been closed.
  qe::HouseAdCard* Card() { return qe::FindObjectOfType<qe::HouseAdCard>(); }

  static constexpr const char* kUnit = "unit";
  std::unique_ptr<qe::Harness> h;
  std::vector<std::string> events;
};

TEST_F(HouseAds, TheCardCountsDownThenItsCloseButtonPays) {
  Boot(false);
  Load();
  ASSERT_TRUE(qe::Services::Ads().IsRewardedReady(kUnit));
  EXPECT_FALSE(qe::Services::Ads().IsRewardedReady("other unit"));
  qe::Services::Ads().ShowRewarded(kUnit);
  h->Step(1);
  qe::HouseAdCard* card = Card();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(qe::Services::Ads().IsShowing());
  // Showing uses the load up at once, not when the card closes, so another ad needs another Load.
  EXPECT_FALSE(qe::Services::Ads().IsRewardedReady(kUnit));  // one showing per load
  EXPECT_EQ(card->title->text, qe::Services::Settings().houseGames.at(0).title);
  EXPECT_EQ(card->countdown->text, "2");
  EXPECT_FALSE(card->closeButton->activeSelf());
  // Real time: a frozen game does not stop the countdown.
  qe::Time::SetTimeScale(0);
  // About 0.95 of the 2 seconds remain, and the text rounds up: it reads "1" until the time is
  // over, not "0".
  h->StepSeconds(1.05);
  EXPECT_EQ(card->countdown->text, "1");
  // A press anywhere on the card goes to the card, never under it.
  ASSERT_TRUE(qe::Input::TapAt({40, 40}));
  h->Step(1);
  EXPECT_TRUE(qe::Input::pressTakenByUi());
  h->Step(1);
  // Brings the total to a little over 2 seconds, past the end of the countdown, when the close
  // button takes the number's place.
  h->StepSeconds(1.0);
  ASSERT_TRUE(card->closeButton->activeSelf());
  EXPECT_FALSE(card->countdown->gameObject()->activeSelf());
  // Only this tap may count as a click: the earlier one at (40, 40) hit the card too, yet the list
  // below holds a single "clicked".
  ASSERT_TRUE(h->Tap("HouseAd/Panel/Picture"));
  ASSERT_TRUE(h->Tap("HouseAd/Panel/Close"));
  // The card pointer must not be used from here on, since closing removes the card; the checks
  // call Card() instead.
  h->Step(2);
  EXPECT_EQ(Card(), nullptr);
  EXPECT_FALSE(qe::Services::Ads().IsShowing());
  // The reward comes before hidden, so a game that resumes on hidden already knows whether it was
  // earned.
  const std::vector<std::string> want = {"loaded unit", "displayed", "clicked", "reward", "hidden"};
  EXPECT_EQ(events, want);
  // The time scale was set to zero through a static call, so it is put back before the second
  // card.
  qe::Time::SetTimeScale(1);
  // The next card shows the next game.
  Load();
  qe::Services::Ads().ShowRewarded(kUnit);
  h->Step(1);
  ASSERT_NE(Card(), nullptr);
  EXPECT_EQ(Card()->title->text, qe::Services::Settings().houseGames.at(1).title);
}

TEST_F(HouseAds, TheBackKeyClosesEarlyAndPaysNothing) {
  Boot(false);
  Load();
  qe::Services::Ads().ShowRewarded(kUnit);
  // Half of the 2 second countdown, so the close button is not yet available and only the key can
  // close the card.
  h->StepSeconds(1);
  ASSERT_TRUE(h->PressKey("Escape"));
  h->Step(2);
  EXPECT_EQ(Card(), nullptr);
  // hidden still arrives without a reward, so a caller waiting for the end of the ad is not left
  // hanging.
  const std::vector<std::string> want = {"loaded unit", "displayed", "hidden"};
  EXPECT_EQ(events, want);
}

TEST_F(HouseAds, NoFillMeansLoadFailures) {
  Boot(true);
  Load();
  EXPECT_FALSE(qe::Services::Ads().IsRewardedReady(kUnit));
  qe::Services::Ads().ShowRewarded(kUnit);  // nothing to show: a display failure, no card
  h->Step(2);
  EXPECT_EQ(Card(), nullptr);
  ASSERT_FALSE(events.empty());
  // Only the first event is pinned down; the failed showing may add others after it.
  EXPECT_EQ(events[0], "failed 204");
}

TEST(ServiceSettings, AFaultyFileKeepsTheDefaultsWithOneLine) {
  struct Case {
    const char* text;
    const char* where;
  };
  // Each text has one fault, and where is the piece its message must contain: for a bad value the
  // full path, with an index inside lists. The cases cover broken JSON, a wrong root, numbers out
  // of range, wrong types, an unknown network and a link without https.
  const Case cases[] = {
      {"not json", "not JSON"},
      {"[1]", "expected an object"},
      {R"({"web": {"timeoutSeconds": -1}})", "web.timeoutSeconds"},
      {R"({"web": {"maxBytes": 1e40}})", "web.maxBytes"},
      {R"({"ads": {"sdkKey": 5}})", "ads.sdkKey"},
      {R"({"ads": {"network": "other"}})", "ads.network"},
      {R"({"ads": {"house": {"fillFails": "yes"}}})", "ads.house.fillFails"},
      {R"({"analytics": {"collector": {"batchSize": 0}}})", "analytics.collector.batchSize"},
      {R"({"ads": {"house": {"games": [{"url": "http://example.org"}]}}})", "ads.house.games[0].url"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    qe::Log::SetSink([&](qe::LogLevel, std::string_view l) { lines.emplace_back(l); });
    // The second argument is only a label here: the text is passed directly, and the label must
    // open the message.
    const qe::ServiceSettings s = qe::ServiceSettings::FromText(c.text, "config/services.json");
    // Removed before the assertions, since a failing ASSERT returns and would leave a sink
    // pointing at the dead lines vector.
    qe::Log::SetSink(nullptr);
    ASSERT_EQ(lines.size(), 1u) << c.text;
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("config/services.json: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.where), std::string::npos) << lines[0];
    // The defaults hold in every case, whichever section is faulty: the -1 and the 1e40 must be
    // discarded, not clamped.
    EXPECT_EQ(s.web.timeoutSeconds, 5);
    EXPECT_EQ(s.web.maxBytes, 64u * 1024);
    EXPECT_FALSE(s.collectorEnabled);
  }
  // The shipped file reads clean: no collector, https only.
  std::vector<std::string> lines;
  qe::Log::SetSink([&](qe::LogLevel, std::string_view l) { lines.emplace_back(l); });
  const qe::ServiceSettings shipped = qe::ServiceSettings::Load(std::string(QUILLORY_ASSETS) + "/config/services.json");
  qe::Log::SetSink(nullptr);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(shipped.collectorEnabled);
  EXPECT_FALSE(shipped.web.allowLoopbackHttp);
  EXPECT_EQ(shipped.sdkKey.size(), 86u);
  EXPECT_FALSE(shipped.rewardedAdUnitAndroid.empty());
  EXPECT_FALSE(shipped.rewardedAdUnitIos.empty());
}

}  // namespace
