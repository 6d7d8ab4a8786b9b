// The settings and dialogs around the main menu, driven headless through the real input path:
// the consent dialog, every main-menu and settings button's target, quitting, erasing progress
// behind the shutter, the credits trick, the rating prompt's return-from-store rule on the wall
// clock and pause notices, the feedback mail text, addresses refused by scheme, F9 captures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/services/AdNetwork.h"
#include "engine/services/Services.h"
#include "engine/time/DateText.h"
#include "engine/time/Time.h"
#include "engine/time/WallClock.h"
#include "flows/nav_support.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/CreditsMenu.h"
#include "game/screens/InformMenu.h"
#include "game/screens/NavSupport.h"
#include "game/screens/RateMenu.h"
#include "game/screens/Screener.h"
#include "game/screens/UnscaledTimeParticle.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/services/LinksManager.h"
#include "support/TempFolder.h"

using namespace nav_test;

namespace {

namespace fs = std::filesystem;

// Drives the whole game headless through taps and key presses, then checks which screens are up,
// what the store holds and which addresses were opened. The fixture binds a scripted platform
// before the base boots the game, so opened links end in its openedUrls list instead of a browser.
// The game starts with the consent dialog over the main menu, so tests that need the buttons
// underneath dismiss it first, usually with AcceptConsent. The Links and Capture tests skip the
// fixture: they build what they need and undo their process-wide bindings themselves.
class Settings : public NavFlow {
 protected:
  void SetUp() override {
    // Bound before the base boots the game, so links and platform calls made during start-up
    // already reach the scripted platform.
    qe::Platform::Bind(&platform);
    NavFlow::SetUp();
    links = LinksManager::instance.get();
    ASSERT_NE(links, nullptr);
  }
  // The platform is a member of this class and dies before the base's harness does, so it must be
  // unbound here or the game would be left with a dangling pointer while it shuts down.
  void TearDown() override { qe::Platform::Bind(nullptr); }
  // Takes a pointer to member so that callers can name any menu field of the manager. A menu
  // counts as up only when the reference is set, its onScene flag holds and its object is active;
  // a missing menu gives false, not a crash.
  bool Up(qe::Ref<Menu> MenuManager::*field) const {
    Menu* m = (mm->*field).get();
    return m && m->onScene && m->gameObject()->activeSelf();
  }
  // Looks through the manager's screens list for menus addressed by name, such as AskMenu. The
  // first match wins, and the result is null when no entry has the name.
  Menu* Named(const std::string& name) const {
    for (const auto& [n, ref] : mm->screens)
      if (n == name) return ref.get();
    return nullptr;
  }
  // Taps and lets a dialog's opening or closing clip run.
  void TapAndSettle(const std::string& path) {
    // The assertion returns from this helper only: after a failed tap the test is marked failed
    // but the caller runs on, without the half second of frames.
    ASSERT_TRUE(h->Tap(path)) << path;
    h->StepSeconds(0.5);
  }
  // Needs the dialog to be up, so call it once, at the start of a test. It checks activeSelf and
  // not just onScene, which proves the closing clip has finished and nothing covers the menu any
  // more.
  void AcceptConsent() {
    ASSERT_TRUE(Up(&MenuManager::edprMenu));
    TapAndSettle("Canvas/GDPRMenu/Panel/Ok");
    ASSERT_FALSE(mm->edprMenu->gameObject()->activeSelf());
  }
  // Empty when nothing was opened yet, so a comparison fails cleanly where back() on an empty
  // vector would be undefined.
  std::string LastUrl() const { return platform.openedUrls.empty() ? "" : platform.openedUrls.back(); }

  qe::ScriptedPlatform platform;
  LinksManager* links = nullptr;
};

TEST_F(Settings, ConsentShowsOverTheMainMenuUntilAcceptedAndResetsTheBannerCounter) {
  EXPECT_TRUE(Up(&MenuManager::edprMenu));
  // Set back to 0 by the dialog, then this start counted by the start-up banner.
  EXPECT_EQ(qe::PlayerPrefs::GetInt("bootup_promo"), 1);
  // Not answered: the next opening of the main menu shows it again and resets the counter again.
  qe::PlayerPrefs::SetInt("bootup_promo", 2);
  // Hidden without an answer, so gdpr stays unset and the next Show of the main menu has to bring
  // the dialog back.
  mm->edprMenu->Hide();
  mm->mainMenu->Show();
  h->Step();
  EXPECT_TRUE(Up(&MenuManager::edprMenu));
  // 0 and not 1 as after the boot: reopening the menu resets the counter, but it is not a start
  // that the banner counts.
  EXPECT_EQ(qe::PlayerPrefs::GetInt("bootup_promo"), 0);

  EXPECT_FALSE(qe::Services::Ads().hasUserConsent());
  AcceptConsent();
  EXPECT_EQ(qe::PlayerPrefs::GetInt("gdpr"), 1);
  EXPECT_TRUE(qe::Services::Ads().hasUserConsent());
  // A value the dialog would overwrite: if it still ran after the answer, the 2 would turn into 0.
  qe::PlayerPrefs::SetInt("bootup_promo", 2);
  mm->mainMenu->Show();
  h->Step(3);
  EXPECT_FALSE(mm->edprMenu->gameObject()->activeSelf());
  EXPECT_EQ(qe::PlayerPrefs::GetInt("bootup_promo"), 2);
}

TEST_F(Settings, ConsentTermsAndPrivacyOpenTheirPages) {
  TapAndSettle("Canvas/GDPRMenu/Panel/Terms");
  EXPECT_EQ(LastUrl(), links->urlTerms);
  TapAndSettle("Canvas/GDPRMenu/Panel/Privacy");
  EXPECT_EQ(LastUrl(), links->urlPrivacyPolicy);
  EXPECT_TRUE(Up(&MenuManager::edprMenu)) << "reading the pages is no answer";
}

TEST_F(Settings, AConsentGivenInOneRunIsNotAskedInTheNext) {
  // One folder shared by the three runs is what carries the answer from one game to the next; it
  // is removed only when the test ends.
  const test_support::TempFolder dir("quillory-consent");
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // The previous game must be gone before the next is built on the same folder. In run 0 this
    // drops the game the fixture booted, which did not use this folder.
    h.reset();
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = NavAssets();
    o.saveDir = dir.path();
    o.installers = HeadlessInstallers();
    o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
    h = std::make_unique<qe::Harness>(o);
    ASSERT_TRUE(h->Load("Preloader"));
    ASSERT_TRUE(h->StepUntil([&] { return MainMenuUp(); }, 300));
    // The old manager died with its harness, and Up reads through mm, so it is fetched again. The
    // links pointer is not renewed and must not be used in this test.
    mm = MenuManager::instance.get();
    // Run 0 leaves without answering, run 1 accepts, run 2 is not asked.
    EXPECT_EQ(Up(&MenuManager::edprMenu), run < 2);
    if (run == 1) AcceptConsent();
    h->engine().SetPaused(true);  // saves the store as a leaving game does
  }
}

// Every button of the main menu and of the settings: the screen it brings or the address it opens.
TEST_F(Settings, EveryMainMenuAndSettingsButtonReachesItsTarget) {
  AcceptConsent();
  // Exactly one of screen and url is set in a row. The loop branches on screen, so a row with both
  // null would dereference a null member pointer.
  struct Case {
    const char* button;
    qe::Ref<Menu> MenuManager::*screen;  // or
    std::string LinksManager::*url;
  };
  const Case mainMenu[] = {
      {"Canvas/MainMenu/Content/Settings", &MenuManager::settingsMenu, nullptr},
      {"Canvas/MainMenu/Content/RateIt", &MenuManager::rateMenu, nullptr},
      {"Canvas/MainMenu/Content/Facebook", nullptr, &LinksManager::urlFacebook},
      {"Canvas/MainMenu/Content/MoreGames", nullptr, &LinksManager::android_urlMoreGames},
      {"Canvas/MainMenu/Content/Logo", nullptr, &LinksManager::android_urlMoreGames},
  };
  for (const Case& c : mainMenu) {
    SCOPED_TRACE(c.button);
    // The count before the tap separates the two kinds of button: a screen button must leave it
    // unchanged, a link button must raise it by exactly one.
    const size_t opened = platform.openedUrls.size();
    TapAndSettle(c.button);
    if (c.screen) {
      EXPECT_TRUE(Up(c.screen));
      (mm->*c.screen)->Hide();
      EXPECT_EQ(platform.openedUrls.size(), opened);
    } else {
      ASSERT_EQ(platform.openedUrls.size(), opened + 1);
      EXPECT_EQ(LastUrl(), links->*c.url);
      // Without this, an address left blank in the scene would compare equal to the blank address
      // opened and pass.
      EXPECT_FALSE(LastUrl().empty());
    }
  }

  TapAndSettle("Canvas/MainMenu/Content/Settings");
  ASSERT_TRUE(Up(&MenuManager::settingsMenu));
  EXPECT_EQ(h->Find("Canvas/SettingsMenu/Panel/Policy"), nullptr) << "the privacy button starts hidden";
  EXPECT_EQ(h->Find("Canvas/SettingsMenu/Panel/Ribbon/Headline")->GetComponent<qe::Text>()->text, "Settings");
  // Next and then Prev must lead back to the starting language. The check in between needs at
  // least two languages to be available.
  const auto lang = LocalisationManager::curLang;
  TapAndSettle("Canvas/SettingsMenu/Panel/Language/Next");
  EXPECT_NE(LocalisationManager::curLang, lang);
  TapAndSettle("Canvas/SettingsMenu/Panel/Language/Prev");
  EXPECT_EQ(LocalisationManager::curLang, lang);
  TapAndSettle("Canvas/SettingsMenu/Panel/Erase");
  EXPECT_TRUE(Named("AskMenu")->onScene);
  // Closes the question without confirming, so the progress is kept and the settings are still
  // there for the next taps.
  TapAndSettle("Canvas/AskMenu/Panel/Close");
  EXPECT_FALSE(Named("AskMenu")->gameObject()->activeSelf());
  TapAndSettle("Canvas/SettingsMenu/Panel/Credits");
  ASSERT_TRUE(Up(&MenuManager::creditsMenu));
  const std::string version = h->Find("Canvas/CreditsMenu/Panel/Version")->GetComponent<qe::Text>()->text;
  // Only a part of the label is compared, so other text around the version number may change
  // freely.
  EXPECT_NE(version.find("Ver. " + gm->version), std::string::npos) << version;
  TapAndSettle("Canvas/CreditsMenu/Panel/Terms");
  EXPECT_EQ(LastUrl(), links->urlTerms);
  TapAndSettle("Canvas/CreditsMenu/Panel/Privacy");
  EXPECT_EQ(LastUrl(), links->urlPrivacyPolicy);
  TapAndSettle("Canvas/CreditsMenu/Panel/Close");
  EXPECT_FALSE(mm->creditsMenu->gameObject()->activeSelf());
  TapAndSettle("Canvas/SettingsMenu/Panel/Close");
  EXPECT_FALSE(mm->settingsMenu->gameObject()->activeSelf());
  EXPECT_TRUE(mm->mainMenu->onScene);
}

TEST_F(Settings, QuitFromTheDialogHidesTheSettingsFirst) {
  AcceptConsent();
  TapAndSettle("Canvas/MainMenu/Content/Settings");
  ASSERT_TRUE(h->PressKey("Escape"));
  h->StepSeconds(0.5);
  ASSERT_TRUE(Up(&MenuManager::quitMenu));
  EXPECT_EQ(h->Find("Canvas/QuitMenu/Panel/Description")->GetComponent<qe::Text>()->text,
            LocalisationManager::GetValue("quit"));
  ASSERT_TRUE(h->Tap("Canvas/QuitMenu/Panel/Ok"));
  // Two frames are too few for a closing clip, so the check below reads onScene, which drops at
  // once, and not whether the object is still active.
  h->Step(2);
  EXPECT_FALSE(mm->settingsMenu->onScene);
  EXPECT_TRUE(h->engine().quitRequested());
}

TEST_F(Settings, ErasingProgressBehindTheShutterGivesAFreshFirstStart) {
  AcceptConsent();
  // Levels, coins and a daily key are planted so that each check after the erase sees a value
  // change instead of one that was empty from the start.
  OpenLevels(1, 9);
  Progress::Coins(500);
  qe::PlayerPrefs::SetInt("dailyInfo", 1);
  TapAndSettle("Canvas/MainMenu/Content/Settings");
  TapAndSettle("Canvas/SettingsMenu/Panel/Erase");
  // A plain tap, not TapAndSettle: the settings must be gone after two frames, and half a second
  // could run past the moments watched below.
  ASSERT_TRUE(h->Tap("Canvas/AskMenu/Panel/Ok"));
  h->Step(2);
  EXPECT_FALSE(mm->settingsMenu->onScene);
  // The erase happens some frames after the OK, so the test waits for the highest opened level to
  // read as 0 before it looks at the other values.
  ASSERT_TRUE(h->StepUntil([&] { return qe::PlayerPrefs::GetInt("stage_1_openLevel9") == 0; }, 120));
  EXPECT_EQ(Progress::Coins(), 0);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("gdpr"), 0) << "every key goes";
  EXPECT_EQ(Progress::AvailableLevel(1), 1);
  ASSERT_TRUE(h->StepUntil([&] { return CurtainOpen(); }, 60)) << "the shutter opens at once";
  EXPECT_FALSE(Named("AskMenu")->gameObject()->activeSelf());
  // A first start: play goes straight into level 1.
  mm->edprMenu->Hide();
  // The erase also took the stored consent, which is why the dialog is hidden first: it must not
  // lie over the Play button.
  ASSERT_TRUE(h->Tap("Canvas/MainMenu/Content/Play"));
  ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && gm->inLevel; }, 200));
  EXPECT_EQ(gm->currentStage, 1);
  EXPECT_EQ(gm->currentLevel, 1);
  // Play must have gone to the level directly, without bringing up the stage selection.
  EXPECT_FALSE(stages->onScene);
}

TEST_F(Settings, OnlyTheExactTrickCountOpensTheDebugScreen) {
  AcceptConsent();
  auto* credits = dynamic_cast<CreditsMenu*>(mm->creditsMenu.get());
  ASSERT_NE(credits, nullptr);
  const int count = credits->trickCount;
  // With a count of 1, count - 1 would be 0 and repeat the first case, so the list would no longer
  // test a near miss.
  ASSERT_GT(count, 1);
  // With a trickCount of 5 the rounds press 0, 4, 5, 6 and 5 times. The last round repeats the
  // right number after one press too many, which shows that presses do not add up from one opening
  // of the credits to the next.
  for (const int presses : {0, count - 1, count, count + 1, count}) {
    SCOPED_TRACE(presses);
    TapAndSettle("Canvas/MainMenu/Content/Settings");
    TapAndSettle("Canvas/SettingsMenu/Panel/Credits");
    for (int i = 0; i < presses; ++i) {
      ASSERT_TRUE(h->Tap("Canvas/CreditsMenu/Panel/Corner"));
      h->Step(2);
    }
    TapAndSettle("Canvas/CreditsMenu/Panel/Close");
    EXPECT_FALSE(mm->creditsMenu->gameObject()->activeSelf());
    // Checked after the credits are closed: with count + 1 presses the right number was passed on
    // the way, and the debug screen must still not be up.
    EXPECT_EQ(Up(&MenuManager::debugMenu), presses == count);
    // The debug screen has to go before the settings can be closed and the next round can tap the
    // main menu.
    if (Up(&MenuManager::debugMenu)) TapAndSettle("Canvas/DebugMenu/Panel/Close");
    TapAndSettle("Canvas/SettingsMenu/Panel/Close");
  }
}

TEST_F(Settings, TheRatingPromptCountsAsRatedOnlyAfterMoreThanTenSecondsAway) {
  AcceptConsent();
  auto* rate = dynamic_cast<RateMenu*>(mm->rateMenu.get());
  ASSERT_NE(rate, nullptr);
  struct Case {
    int secondsAway;
    bool rated, later;
  };
  // The cases alternate so that each result differs from the one before. 9 lies just under the
  // limit, and 70 catches a comparison of the seconds within a minute, where 70 would read as 10
  // and fail to count.
  for (const Case c : {Case{30, true, false}, Case{5, false, true}, Case{70, true, false}, Case{9, false, true}}) {
    SCOPED_TRACE(c.secondsAway);
    // Both flags are cleared every round, otherwise the result of the previous case could pass for
    // this one.
    Progress::Rated(false);
    gm->rateLater = false;
    TapAndSettle("Canvas/MainMenu/Content/RateIt");
    ASSERT_TRUE(rate->onScene);
    TapAndSettle("Canvas/RateMenu/Panel/Ok");
    EXPECT_EQ(LastUrl(), links->storePagePrefix + links->idGame_android);
    EXPECT_TRUE(rate->goToRateIt);
    // The pause notice is what stores the moment of leaving, and only because OK set goToRateIt.
    // The clock must advance after it and before the resume, since the time away is the difference
    // between the two.
    h->engine().SetPaused(true);
    EXPECT_FALSE(qe::PlayerPrefs::GetString("rateTime").empty());
    // The clock counts in microseconds, so 30 seconds become 30,000,000. The wall clock is moved
    // by hand, no real time passes.
    h->clock().Advance(int64_t(c.secondsAway) * 1'000'000);
    h->engine().SetPaused(false);
    h->Step();
    EXPECT_EQ(Progress::Rated(), c.rated);
    EXPECT_EQ(gm->rateLater, c.later);
    // Cleared on return whatever the result, so a later, unrelated pause is not judged as a visit
    // to the store.
    EXPECT_FALSE(rate->goToRateIt);
  }
  // Leaving the game with no OK behind it stores no moment and changes nothing on return.
  Progress::Rated(false);
  gm->rateLater = false;
  h->engine().SetPaused(true);
  EXPECT_EQ(qe::PlayerPrefs::GetString("rateTime"), "");
  // A full minute, well over the limit: had a moment been stored, this return would count as
  // rated.
  h->clock().Advance(60'000'000);
  h->engine().SetPaused(false);
  EXPECT_FALSE(Progress::Rated());
  EXPECT_FALSE(gm->rateLater);
}

TEST_F(Settings, CancellingThePromptPostponesItBySecondsDealy) {
  AcceptConsent();
  auto* rate = dynamic_cast<RateMenu*>(mm->rateMenu.get());
  TapAndSettle("Canvas/MainMenu/Content/RateIt");
  // Taken before the tap, so the delay measured below also contains the few frames the tap needs;
  // the tolerance of one second covers them.
  const int64_t at = qe::Clock::NowUnixMicros();
  ASSERT_TRUE(h->Tap("Canvas/RateMenu/Panel/Close"));
  h->Step(2);
  const auto next = qe::DateText::ParseTimeOfDay(qe::PlayerPrefs::GetString("rateMenu_time"));
  ASSERT_TRUE(next.has_value());
  // Both times are in microseconds, hence the division. With secondsDealy at 60, anything from 59
  // to 61 seconds passes.
  EXPECT_NEAR(double(*next - at) / 1e6, rate->secondsDealy, 1.0);
  EXPECT_FALSE(Progress::Rated());
  // Cancelling only moves the next prompt; rateLater belongs to coming back too early from the
  // store.
  EXPECT_FALSE(gm->rateLater);
}

TEST(Links, TheFeedbackMailIsFormEncodedWithSpacesAsPercentTwenty) {
  // A literal plus must become %2B because form decoding reads a bare plus as a space. The
  // accented letter is two bytes in UTF-8 and gives two escapes, %C3%A9; the line break gives
  // %0D%0A.
  EXPECT_EQ(LinksManager::MailEscape("a b+c&d=e é\r\n"), "a%20b%2Bc%26d%3De%20%C3%A9%0D%0A");
  LinksManager links;
  links.feedbackEmail = "support@example.com";
  EXPECT_EQ(links.FeedbackMailto(),
            "mailto:support@example.com?subject=Feedback%20about%20Quillory"
            "&body=Hello%20Vesk%20Games%20Team%2C%0D%0AI%20have%20comments%20about%20your%20game%3A");
}

TEST(Links, OnlyWebMailAndTheStoreSchemeOpen) {
  qe::ScriptedPlatform platform;
  qe::Platform::Bind(&platform);
  LinksManager links;
  // The store scheme is a field, not a constant: the market row below opens only because of this
  // line.
  links.storeScheme = "market";
  const struct {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://example.com/a", true}, {"HTTP://example.com", true},    {"mailto:a@example.com", true},
      {"market://details?id=x", true}, {"javascript:alert(1)", false}, {"file:///etc/passwd", false},
      {"ftp://example.com", false},    {"intent://x", false},          {"", false},
      {"://x", false},                 {"https://a\nb", false},        {"no scheme at all", false},
  };
  // The list is cleared for every row, so its size is 1 or 0 for that address alone. The rows also
  // show that the scheme is matched without regard to case and that a line break refuses even an
  // https address.
  for (const auto& c : cases) {
    platform.openedUrls.clear();
    links.OpenLink(c.url);
    EXPECT_EQ(platform.openedUrls.size(), c.opens ? 1u : 0u) << c.url;
  }
  // The platform is a local of this test, so the binding must end before it goes out of scope.
  qe::Platform::Bind(nullptr);
}

TEST(Capture, FileNamesFromSceneDataStayPlainNamesInTheFolder) {
  // Separators and reserved characters become underscores, one for each, leading dots are dropped,
  // and a name with nothing left becomes image. So "../x" gives "_x", ".." gives "image", and the
  // seven reserved characters after the c give seven underscores.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"image", "image"},      {"../x", "_x"},         {"..", "image"},          {"a/b\\c", "a_b_c"},
               {"/etc/passwd", "_etc_passwd"}, {"c:*?\"<>|", "c_______"}, {"", "image"}, {".hidden", "hidden"},
               {"shot 1", "shot 1"}};
  for (const auto& c : cases) EXPECT_EQ(Screener::SafeFileName(c.in), c.out) << c.in;
}

}  // namespace

namespace {

// Binary mode keeps the bytes as they are on disk, so two pictures can be compared exactly. A file
// that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Capture, F9TwiceWithOneNameLeavesOnePictureTheLaterOneAndStrangeNamesStayInside) {
  const test_support::TempFolder dir("quillory-capture");
  // Sends the captures into the temporary folder, away from the player's real data. It has to be
  // set before the game starts.
  qe::Platform::SetDataFolderOverride(dir.path() + "/data");
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  // The capture needs rendered pixels, so this game gets an offscreen target, here 640 by 360.
  o.installers.push_back([](qe::Engine& e) { ASSERT_TRUE(qe::InstallOffscreen(e, 640, 360)); });
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  {
    // The inner block ends the game before the folder override is taken back below.
    qe::Harness h(o);
    ASSERT_TRUE(h.Load("Menu"));
    h.StepSeconds(1.5);
    qe::GameObject* cam = h.Find("MenuCamera");
    ASSERT_NE(cam, nullptr);
    auto* shot = cam->AddComponent<Screener>();
    ASSERT_NE(shot, nullptr);
    shot->name = "store";
    const fs::path folder = fs::path(dir.path()) / "data" / "Textures" / "Rendered";
    ASSERT_TRUE(h.PressKey("F9"));
    h.Step(2);
    ASSERT_TRUE(fs::exists(folder / "store.png"));
    const std::string first = ReadAll(folder / "store.png");
    ASSERT_NE(h.Find("MenuDecor"), nullptr);
    h.Find("MenuDecor")->SetActive(false);  // a different picture
    h.Step(3);
    ASSERT_TRUE(h.PressKey("F9"));
    h.Step(2);
    // Counts the folder's entries: exactly one means the second capture made no numbered copy and
    // left no stray file beside the picture.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // Written as EXPECT_TRUE so that a failure does not print the bytes of two PNG files, as
    // EXPECT_NE would.
    EXPECT_TRUE(ReadAll(folder / "store.png") != first) << "the later picture replaced the first";

    shot->name = "../outside";
    ASSERT_TRUE(h.PressKey("F9"));
    h.Step(2);
    EXPECT_TRUE(fs::exists(folder / "_outside.png"));
    // The parent folder is where the name would have landed had its "../" been followed.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "outside.png"));

    // While on, it owns the time scale: a screen resuming the game does not unfreeze it.
    shot->pause = true;
    h.Step();
    // Plays the part of a screen that resumes the game; the next frame must bring the scale back
    // to 0.
    qe::Time::SetTimeScale(1);
    h.Step();
    EXPECT_EQ(qe::Time::timeScale(), 0.0f);
    shot->pause = false;
    h.Step();
    EXPECT_EQ(qe::Time::timeScale(), 1.0f);
  }
  // The override is process-wide and would otherwise point later tests at a deleted folder.
  qe::Platform::SetDataFolderOverride("");
}

// The screens that leave for the store or the studio's pages call the links manager by name.
TEST_F(Settings, TheWinAndFinalScreensLinkNamesOpenTheirAddresses) {
  const struct {
    const char* method;
    std::string url;
  } cases[] = {
      {"Link_Android", links->androidWebPrefix + links->idGame_android},
      {"Link_iOS", links->iosWebPrefix + links->idGame_iOS},
      {"MoreGames", links->android_urlMoreGames},
      {"Facebook", links->urlFacebook},
      {"Twitter", links->urlTwitter},
      {"Site", links->urlSite},
  };
  for (const auto& c : cases) {
    // The method is looked up from its text, so renaming it in the links manager breaks the call
    // at run time, not at compile time.
    nav::CallByName("LinksManager", c.method);
    EXPECT_EQ(LastUrl(), c.url) << c.method;
    // rfind with position 0 can match only at the very start, so this is a test of the prefix.
    EXPECT_EQ(LastUrl().rfind("https://", 0), 0u) << c.method;
  }
}

}  // namespace

namespace {

TEST_F(Settings, TheFrameRateIconShowsBelowSixtyAndPausedParticlesKeepMoving) {
  // The warning icon of the debug screen.
  TapAndSettle("Canvas/GDPRMenu/Panel/Ok");
  mm->debugMenu->Show();
  h->Step();
  // FindAny, because the icon may be switched off at this moment and must still be found.
  qe::GameObject* icon = h->FindAny("Canvas/DebugMenu/Panel/Battery/Icon");
  ASSERT_NE(icon, nullptr);
  // The order switches the icon on, off, on and off again, so a state left over from the previous
  // rate would fail.
  for (const int fps : {30, 60, 45, 60}) {
    qe::Platform::SetTargetFrameRate(fps);
    h->Step();
    EXPECT_EQ(icon->activeSelf(), fps != 60) << fps;
  }
  mm->debugMenu->Hide();

  // An effect that ignores a frozen game, and one that does not.
  auto make = [&](const char* name, bool unscaled) {
    qe::GameObject* go = qe::CreateGameObject(name);
    auto* ps = go->AddComponent<qe::ParticleSystem>();
    ps->looping = true;
    // At 60 a second, half a second makes about 30 particles, well over the 10 asked for below,
    // while the plain effect must stay at exactly 0 in a frozen game.
    ps->rateOverTime = 60;
    ps->Play();
    if (unscaled) go->AddComponent<UnscaledTimeParticle>();
    return ps;
  };
  qe::ParticleSystem* kept = make("Kept", true);
  qe::ParticleSystem* plain = make("Plain", false);
  qe::Time::SetTimeScale(0);
  h->StepSeconds(0.5);
  EXPECT_GT(kept->particleCount(), 10);
  EXPECT_EQ(plain->particleCount(), 0);
  // From 0.01 up the effect runs on its own time, the component adds nothing.
  qe::Time::SetTimeScale(0.01f);
  // At a scale of 0.01 the 0.2 seconds are 0.002 of game time, about 0.12 particles, so one more
  // is the most allowed. If the component still drove the effect on real time there would be about
  // 12.
  const int before = kept->particleCount();
  h->StepSeconds(0.2);
  EXPECT_LE(kept->particleCount(), before + 1);
  // The scale is static and outlives this test's game, so it is put back for the tests that
  // follow.
  qe::Time::SetTimeScale(1);
}

}  // namespace

namespace {

TEST_F(Settings, TheDebugScreensCaptureButtonPutsTheCaptureOnACamera) {
  AcceptConsent();
  EXPECT_TRUE(qe::FindObjectsOfType<Screener>(true).empty()) << "none in the shipped scenes";
  mm->debugMenu->Show();
  h->Step();
  TapAndSettle("Canvas/DebugMenu/Panel/Capture");
  const auto shots = qe::FindObjectsOfType<Screener>();
  // An assertion that stops the test, since shots[0] is read next.
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_NE(shots[0]->GetComponent<qe::Camera>(), nullptr);
  TapAndSettle("Canvas/DebugMenu/Panel/Capture");
  // The second press must find the capture already there and not add another.
  EXPECT_EQ(qe::FindObjectsOfType<Screener>().size(), 1u);
  TapAndSettle("Canvas/DebugMenu/Panel/FPS");
  EXPECT_EQ(qe::PlayerPrefs::GetInt("debug"), 1);
  OpenLevels(1, 3);
  TapAndSettle("Canvas/DebugMenu/Panel/OpenLevels");
  // Only stage 1 was opened by hand, so level 24 in stage 6 can come only from the button.
  EXPECT_EQ(Progress::AvailableLevel(6), 24);
  TapAndSettle("Canvas/DebugMenu/Panel/ClearProgress");
  EXPECT_EQ(Progress::AvailableLevel(6), 1);
  // The FPS button stored a 1 above, so a 0 here shows that clearing takes the debug setting along
  // with the progress.
  EXPECT_EQ(qe::PlayerPrefs::GetInt("debug"), 0);
}

}  // namespace
