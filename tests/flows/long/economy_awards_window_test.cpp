// The awards screen and the reward pop-up in a real window under Xvfb, clicked with xdotool:
// the awards button of the main menu (with a few awards earned and the badge lit), the screen's
// close button, and a pop-up over a level closed by a click well before it would close itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/store/KeyValueStore.h"
#include "engine/ui/UiSystem.h"
#include "flows/economy_support.h"
#include "game/progress/Progress.h"
#include "support/TempFolder.h"
#include "support/WindowTest.h"

using namespace economy_test;
using qe::windowtest::InPath;
using qe::windowtest::Shell;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pixel positions in a 1280x720 window. The test hands them unchanged to the mouse clicks, so they
// hold only while the game is started with that same window size.
struct Points {
  qe::Vec2 awards, close, popup;
};

// Where the buttons are in a 1280x720 window, found on the same screens headless.
class Measure : public EconomyFlow {
 public:
  // googletest leaves TestBody pure virtual. This empty one lets the fixture be created as a plain
  // local object, outside TEST_F.
  void TestBody() override {}
  // googletest does not drive this object, so SetUp is called by hand and the harness is dropped
  // at the end. Each position is read while its own screen is showing, then the tap moves on to
  // the next screen, in the order the window run will follow.
  Points Run() {
    Points p;
    SetUp();
    EXPECT_TRUE(qe::Ui::ScreenCenter(h->Find("Canvas/MainMenu/Content/Awards"), p.awards));
    EXPECT_TRUE(h->Tap("Canvas/MainMenu/Content/Awards"));
    h->StepSeconds(0.6);  // the opening clip has scaled the panel back to its size
    EXPECT_TRUE(qe::Ui::ScreenCenter(h->Find("Canvas/AwardsMenu/Panel/Close"), p.close));
    reward->ShowAward("", gm->star, false);
    h->StepSeconds(0.5);
    EXPECT_TRUE(qe::Ui::ScreenCenter(h->Find("Canvas/RewardGUI/Panel/Plate"), p.popup));
    // The points are plain values and outlive the harness, which is gone before the real game
    // starts.
    h.reset();
    return p;
  }
};

// The whole file as raw bytes, for comparing pictures. A file that cannot be opened gives an empty
// string.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(EconomyWindow, TheAwardsScreenAndAPopupOverALevelWithTheMouse) {
  // No Xvfb means the test cannot run here and is skipped. A missing xdotool counts as a faulty
  // setup and fails.
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  Points at;
  {
    // The block ends the headless game before the save folder is written and the windowed game is
    // launched.
    Measure m;
    at = m.Run();
  }
  // The EXPECTs inside Run do not stop this test. This check does, when the two measured points do
  // not lie as the screens place them, before any click is sent to a useless spot.
  ASSERT_GT(at.close.x, at.awards.x);
  const test_support::TempFolder dir("quillory-awards-window");
  const std::string save = dir.path() + "/save";
  {
    // Progress is seeded before the game starts. The block lets go of the store after Save, so the
    // game process opens the folder with no second user on it.
    auto store = qe::OpenSqliteStore(save);
    for (const char* earned : {"pig", "owl", "stage1", "tutorial", "facebook"}) store->SetInt(earned, 1);
    store->SetInt("newItem", 1);
    store->SetInt("stage_1_openLevel2", 1);
    store->Save();
  }
  auto shot = [&](const char* name) { return dir.path() + "/" + name; };
  // Declared after dir and therefore destroyed before it, so the copy runs while the folder still
  // exists. As a destructor it also runs when an ASSERT leaves the test early.
  struct Keep {  // the pictures, also of a failed run
    std::string from;
    ~Keep() {
      if (const char* keep = std::getenv("QUILLORY_KEEP_SHOTS")) Shell("cp " + from + "/*.png " + keep + "/ 2>/dev/null");
    }
  } keep{dir.path()};
  // The script and the test take turns through the pictures. The script waits for a screen that
  // only a click opens, lets it settle and takes a picture; the test waits for that file and then
  // sends the next click. For instance 1_menu.png releases the click on the awards button, which
  // ends the wait for Canvas/AwardsMenu, which leads to 2_awards.png. The stream is a temporary,
  // so the file is closed and complete before the game reads it. Shot paths go into the JSON
  // unescaped.
  std::ofstream(dir.path() + "/road.json") << R"([
    {"wait_active": "Canvas/MainMenu", "timeout": 30}, {"wait_seconds": 1.5},
    {"screenshot": ")" + shot("1_menu.png") + R"("},
    {"wait_active": "Canvas/AwardsMenu", "timeout": 60}, {"wait_seconds": 0.6},
    {"screenshot": ")" + shot("2_awards.png") + R"("},
    {"wait_gone": "Canvas/AwardsMenu", "timeout": 60}, {"wait_seconds": 0.5},
    {"screenshot": ")" + shot("3_closed.png") + R"("},
    {"call": {"object": "Canvas/MainMenu", "method": "Hide"}},
    {"call": {"object": "GameManager", "method": "LoadLevel", "arg": 1}},
    {"wait_active": "Owl", "timeout": 30}, {"wait_seconds": 1.2},
    {"call": {"object": "GameManager", "method": "AddOneStar"}},
    {"wait_active": "Canvas/RewardGUI/Panel"}, {"wait_seconds": 0.5},
    {"screenshot": ")" + shot("4_popup.png") + R"("},
    {"wait_gone": "Canvas/RewardGUI/Panel", "timeout": 2.4}, {"wait_seconds": 0.3},
    {"screenshot": ")" + shot("5_popup_closed.png") + R"("}
  ])";
  // Must be declared before the game's process: destruction runs in reverse, so the game goes
  // first and its display after it.
  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string disp = xvfb.display();
  // The game uses the seeded save folder and the window size the points were measured for. The
  // dummy audio driver means no sound device is needed.
  qe::windowtest::Child run({std::string(QUILLORY_BINARY_DIR) + "/quillory", "--assets", nav_test::NavAssets(), "--save-dir",
                             save, "--window", "1280x720", "--script", dir.path() + "/road.json"},
                            {"DISPLAY=" + disp, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                            dir.path() + "/game.log");
  ASSERT_TRUE(run.running());
  const std::string window = qe::windowtest::FindGameWindow(disp);
  ASSERT_FALSE(window.empty()) << "no game window";
  auto click = [&](qe::Vec2 p) { qe::windowtest::ClickWindow(disp, window, p.x, p.y); };
  auto waitFor = [&](const char* name) {
    // At most 600 waits of 50 ms, about 30 seconds, and fewer as soon as the file appears.
    for (int i = 0; i < 600 && !fs::exists(shot(name)); ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(200ms);  // the file is complete
    return fs::exists(shot(name));
  };
  // A shell command, not the log's text. It runs only when a failing assertion builds its message,
  // so it prints the log as it stands at that moment.
  const std::string log = "cat " + dir.path() + "/game.log";
  ASSERT_TRUE(waitFor("1_menu.png")) << Shell(log);
  click(at.awards);
  ASSERT_TRUE(waitFor("2_awards.png")) << Shell(log);
  click(at.close);
  ASSERT_TRUE(waitFor("3_closed.png")) << Shell(log);
  // No click comes before this picture: the script itself hides the menu, loads level 1 and adds
  // the star that brings the pop-up.
  ASSERT_TRUE(waitFor("4_popup.png")) << Shell(log);
  // The script allows 2.4 s for the pop-up to go, counted from after its picture. The polling uses
  // up to 50 ms and the settling 200 ms, so the click still has about 2 s in hand.
  click(at.popup);
  ASSERT_TRUE(waitFor("5_popup_closed.png")) << "the click did not close the pop-up\n" << Shell(log);
  // Up to 3 seconds for the game to end by itself after its last step. Stop comes before the log
  // is searched below.
  for (int i = 0; i < 30 && run.running(); ++i) std::this_thread::sleep_for(100ms);
  run.Stop();
  const char* shots[] = {"1_menu.png", "2_awards.png", "3_closed.png", "4_popup.png", "5_popup_closed.png"};
  // Each picture is compared with the one before it, four pairs for five pictures. Equal bytes
  // mean that the step between them changed nothing on the screen.
  for (size_t i = 1; i < std::size(shots); ++i)
    EXPECT_NE(Read(shot(shots[i])), Read(shot(shots[i - 1]))) << shots[i] << " is the same picture as " << shots[i - 1];
  // grep -c prints the count and a newline, hence the exact "0\n". A log that could not be read
  // would not match it either.
  EXPECT_EQ(Shell("grep -c 'script:' " + dir.path() + "/game.log"), "0\n") << Shell(log);
}

// The fields stand in the order in which the buttons are clicked.
struct ShopPoints {
  qe::Vec2 play, coinShop, shopClose, wheel, spin, wheelClose, trails, buy, use;
};

// The same for the stage selection's top bar, the coin shop and the wheel.
class MeasureShops : public EconomyFlow {
 public:
  void TestBody() override {}
  ShopPoints Run() {
    ShopPoints p;
    SetUp();
    // The same unlocked level as in the store seeded for the window run, so both runs start the
    // stage selection from the same progress.
    qe::PlayerPrefs::SetInt("stage_1_openLevel2", 1);
    // Measures first and taps second, because the tap may close or cover the button. The settle
    // time lets the next screen come to rest before its own button is measured.
    auto at = [&](const std::string& path, qe::Vec2& where, double settle) {
      EXPECT_TRUE(qe::Ui::ScreenCenter(h->Find(path), where)) << path;
      EXPECT_TRUE(h->Tap(path)) << path;
      h->StepSeconds(settle);
    };
    at("Canvas/MainMenu/Content/Play", p.play, 2);
    at("Canvas/HUDMenu/CoinBar/Shop", p.coinShop, 0.5);
    at("Canvas/CoinsShopMenu/Panel/Close", p.shopClose, 0.5);
    at("Canvas/HUDMenu/Wheel", p.wheel, 0.5);
    // Given here just before the spin; the window run has its 1000 coins from the seeded store
    // instead.
    Progress::Coins(1000);
    // Six seconds let the wheel finish turning before its close button is tapped.
    at("Canvas/WheelMenu/Panel/Spin", p.spin, 6);
    at("Canvas/WheelMenu/Panel/Close", p.wheelClose, 0.5);
    at("Canvas/HUDMenu/Trails", p.trails, 0.6);
    at("Canvas/ShopMenu/Panel/Buttons/Buy", p.buy, 0.5);
    at("Canvas/NewAccessory/Plate/Use", p.use, 0.5);
    h.reset();
    return p;
  }
};

TEST(EconomyWindow, TheCoinShopTheWheelAndTheTrailShopFromTheirButtonsWithTheMouse) {
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(InPath("xdotool")) << "xdotool is missing (scripts/setup installs it)";
  ShopPoints at;
  {
    MeasureShops m;
    at = m.Run();
  }
  // Stops the test when the wheel's button was not found, since the EXPECTs in the measuring run
  // let it go on.
  ASSERT_GT(at.spin.x, 0);
  const test_support::TempFolder dir("quillory-wheel-window");
  const std::string save = dir.path() + "/save";
  {
    auto store = qe::OpenSqliteStore(save);
    store->SetInt("stage_1_openLevel2", 1);
    store->SetInt("coins", 1000);
    store->Save();
  }
  auto shot = [&](const char* name) { return dir.path() + "/" + name; };
  struct Keep {
    std::string from;
    ~Keep() {
      if (const char* keep = std::getenv("QUILLORY_KEEP_SHOTS")) Shell("cp " + from + "/*.png " + keep + "/ 2>/dev/null");
    }
  } keep{dir.path()};
  // The same turn-taking as in the awards test, with eleven pictures. The wheel's Locker object
  // marks the spin: it is active while the wheel turns and gone once the prize is there, with 20 s
  // allowed for that.
  std::ofstream(dir.path() + "/road.json") << R"([
    {"wait_active": "Canvas/MainMenu", "timeout": 30}, {"wait_seconds": 1.5},
    {"screenshot": ")" + shot("w1_menu.png") + R"("},
    {"wait_active": "Canvas/StageMenu", "timeout": 60}, {"wait_seconds": 1.5},
    {"screenshot": ")" + shot("w2_stages.png") + R"("},
    {"wait_active": "Canvas/CoinsShopMenu", "timeout": 60}, {"wait_seconds": 0.6},
    {"screenshot": ")" + shot("w3_coin_shop.png") + R"("},
    {"wait_gone": "Canvas/CoinsShopMenu", "timeout": 60}, {"wait_seconds": 0.4},
    {"screenshot": ")" + shot("w4_shop_closed.png") + R"("},
    {"wait_active": "Canvas/WheelMenu", "timeout": 60}, {"wait_seconds": 0.6},
    {"screenshot": ")" + shot("w5_wheel.png") + R"("},
    {"wait_active": "Canvas/WheelMenu/Locker", "timeout": 60}, {"wait_seconds": 1.2},
    {"screenshot": ")" + shot("w6_wheel_turning.png") + R"("},
    {"wait_gone": "Canvas/WheelMenu/Locker", "timeout": 20}, {"wait_seconds": 0.6},
    {"screenshot": ")" + shot("w7_prize.png") + R"("},
    {"wait_gone": "Canvas/WheelMenu", "timeout": 60}, {"wait_seconds": 0.4},
    {"screenshot": ")" + shot("w8_wheel_closed.png") + R"("},
    {"wait_active": "Canvas/ShopMenu", "timeout": 60}, {"wait_seconds": 0.6},
    {"screenshot": ")" + shot("w9_trail_shop.png") + R"("},
    {"wait_active": "Canvas/NewAccessory", "timeout": 60}, {"wait_seconds": 0.5},
    {"screenshot": ")" + shot("w10_new_trail.png") + R"("},
    {"wait_gone": "Canvas/NewAccessory", "timeout": 60}, {"wait_seconds": 0.4},
    {"screenshot": ")" + shot("w11_trail_in_use.png") + R"("}
  ])";
  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const std::string disp = xvfb.display();
  qe::windowtest::Child run({std::string(QUILLORY_BINARY_DIR) + "/quillory", "--assets", nav_test::NavAssets(), "--save-dir",
                             save, "--window", "1280x720", "--script", dir.path() + "/road.json"},
                            {"DISPLAY=" + disp, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                            dir.path() + "/game.log");
  ASSERT_TRUE(run.running());
  const std::string window = qe::windowtest::FindGameWindow(disp);
  ASSERT_FALSE(window.empty()) << "no game window";
  auto click = [&](qe::Vec2 p) { qe::windowtest::ClickWindow(disp, window, p.x, p.y); };
  auto waitFor = [&](const char* name) {
    for (int i = 0; i < 600 && !fs::exists(shot(name)); ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(200ms);
    return fs::exists(shot(name));
  };
  const std::string log = "cat " + dir.path() + "/game.log";
  ASSERT_TRUE(waitFor("w1_menu.png")) << Shell(log);
  click(at.play);
  ASSERT_TRUE(waitFor("w2_stages.png")) << Shell(log);
  click(at.coinShop);
  ASSERT_TRUE(waitFor("w3_coin_shop.png")) << Shell(log);
  click(at.shopClose);
  ASSERT_TRUE(waitFor("w4_shop_closed.png")) << Shell(log);
  click(at.wheel);
  ASSERT_TRUE(waitFor("w5_wheel.png")) << Shell(log);
  click(at.spin);
  ASSERT_TRUE(waitFor("w6_wheel_turning.png")) << Shell(log);
  // Follows from the same click as the picture before it: one spin first activates the locker and
  // then releases it.
  ASSERT_TRUE(waitFor("w7_prize.png")) << Shell(log);
  click(at.wheelClose);
  ASSERT_TRUE(waitFor("w8_wheel_closed.png")) << Shell(log);
  click(at.trails);
  ASSERT_TRUE(waitFor("w9_trail_shop.png")) << Shell(log);
  click(at.buy);
  ASSERT_TRUE(waitFor("w10_new_trail.png")) << Shell(log);
  click(at.use);
  ASSERT_TRUE(waitFor("w11_trail_in_use.png")) << Shell(log);
  for (int i = 0; i < 30 && run.running(); ++i) std::this_thread::sleep_for(100ms);
  run.Stop();
  const char* shots[] = {"w1_menu.png", "w2_stages.png", "w3_coin_shop.png", "w4_shop_closed.png",
                         "w5_wheel.png", "w6_wheel_turning.png", "w7_prize.png", "w8_wheel_closed.png",
                         "w9_trail_shop.png", "w10_new_trail.png", "w11_trail_in_use.png"};
  // Ten pairs for eleven pictures, the turning wheel against the prize among them.
  for (size_t i = 1; i < std::size(shots); ++i)
    EXPECT_NE(Read(shot(shots[i])), Read(shot(shots[i - 1]))) << shots[i] << " is the same picture as " << shots[i - 1];
  EXPECT_EQ(Shell("grep -c 'script:' " + dir.path() + "/game.log"), "0\n") << Shell(log);
}

}  // namespace
