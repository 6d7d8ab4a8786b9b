// Boot-time device setup: the resolution factor of large displays and the phone or tablet class.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameManager.h"
#include "game/core/Preloader.h"

namespace {

// The destructor also runs when a failed ASSERT leaves the test early, so a changed Screen never
// carries over into the next test.
struct ScreenReset {
  ~ScreenReset() { qe::Screen::Reset(); }
};

// A display as it is before the call and the size Screen should report after it.
struct ResolutionCase {
  int w, h;            // screen and native size alike
  qe::PlatformKind platform;
  bool fullScreen;
  int expectW, expectH;
};

// A width above 1920 comes down to 1920, and one above 1280 up to 1920 comes down to 1280, with
// the height scaled by the same factor: 1600 to 1280 is 0.8, so 900 becomes 720. Smaller displays
// and desktop windows are left alone.
TEST(ChangeResolution, LargeDisplaysRenderAt1920Or1280Wide) {
  ScreenReset reset;
  const ResolutionCase cases[] = {
      {2560, 1440, qe::PlatformKind::Android, true, 1920, 1080},
      {1600, 900, qe::PlatformKind::Android, true, 1280, 720},
      {1920, 1080, qe::PlatformKind::Android, true, 1920, 1080},  // exactly 1920: factor 1
      {1280, 720, qe::PlatformKind::IOS, true, 1280, 720},        // exactly 1280: factor 1
      {1000, 600, qe::PlatformKind::IOS, true, 1000, 600},
      {3840, 2160, qe::PlatformKind::Desktop, true, 1920, 1080},  // full-screen desktop scales
      {3840, 2160, qe::PlatformKind::Desktop, false, 3840, 2160},  // a window keeps its size
  };
  for (const auto& c : cases) {
    // ChangeResolution writes its result back into Screen, so each case sets up everything it
    // depends on again before the call.
    qe::Screen::Reset();
    qe::Screen::SetPlatform(c.platform);
    qe::Screen::Set(c.w, c.h, 300);
    qe::Screen::SetNative(c.w, c.h);
    qe::Screen::SetFullScreen(c.fullScreen);
    Preloader::ChangeResolution();
    EXPECT_EQ(qe::Screen::width(), c.expectW) << c.w << "x" << c.h << " full=" << c.fullScreen;
    EXPECT_EQ(qe::Screen::height(), c.expectH) << c.w << "x" << c.h << " full=" << c.fullScreen;
  }
}

TEST(ChangeResolution, OnePortraitFactorScalesBothSides) {
  ScreenReset reset;
  // A portrait phone whose native width is the short side: the long side decides, the
  // factor comes from the native width, and the aspect ratio stays.
  qe::Screen::SetPlatform(qe::PlatformKind::Android);
  qe::Screen::Set(1440, 2560, 500);
  qe::Screen::SetNative(1440, 2560);
  qe::Screen::SetFullScreen(true);
  Preloader::ChangeResolution();
  // The long side, 2560, is above 1920 and picks 1920 as the target; the factor is then 1920 /
  // 1440, about 1.333. The width becomes 1920 and the height 2560 * 1.333, which is 3413 in whole
  // pixels. If the short side picked the target, it would be 1280.
  EXPECT_EQ(qe::Screen::width(), 1920);
  EXPECT_EQ(qe::Screen::height(), 3413);
}

// One device and the class expected for it; a dpi of 0 means that the display reports none.
struct DeviceCase {
  const char* what;
  qe::PlatformKind platform;
  int w, h;
  float dpi;
  bool debugTablet;
  bool phone;
};

// Only Android is classed by its diagonal. The iOS case of 1668x2388 at 264 dpi measures about 11
// inches and still counts as a phone, and debugTablet turns iOS and desktop alike into a tablet.
TEST(DetectDevice, PhoneOrTabletByPlatformDiagonalAndDebugFlag) {
  ScreenReset reset;
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  qe::Harness h(o);
  ASSERT_TRUE(h.Load("Menu"));
  GameManager* gm = GameManager::instance.get();
  ASSERT_NE(gm, nullptr);
  qe::CanvasScaler* scaler = gm->mainCanvas.get();
  ASSERT_NE(scaler, nullptr);
  // DetectDevice may change only the reference width, so the height is kept here to compare with
  // after every case.
  const float authoredHeight = scaler->referenceResolution.y;

  // 1080x2340 at 422 dpi is a 6.1-inch phone; 1600x2560 at 299 dpi a 10.1-inch tablet.
  const DeviceCase cases[] = {
      {"android phone", qe::PlatformKind::Android, 1080, 2340, 422, false, true},
      {"android tablet", qe::PlatformKind::Android, 1600, 2560, 299, false, false},
      {"android, no dpi", qe::PlatformKind::Android, 1080, 1920, 0, false, false},
      {"ios tablet-sized", qe::PlatformKind::IOS, 1668, 2388, 264, false, true},
      {"ios with debugTablet", qe::PlatformKind::IOS, 1170, 2532, 460, true, false},
      {"desktop", qe::PlatformKind::Desktop, 1280, 720, 96, false, true},
      {"desktop with debugTablet", qe::PlatformKind::Desktop, 1280, 720, 96, true, false},
  };
  for (const auto& c : cases) {
    qe::Screen::SetPlatform(c.platform);
    qe::Screen::Set(c.w, c.h, c.dpi);
    // The same manager serves all cases, so DetectDevice has to overwrite every value of the
    // previous device, whichever class that was.
    gm->debugTablet = c.debugTablet;
    gm->DetectDevice();
    EXPECT_EQ(gm->isSmartphone, c.phone) << c.what;
    EXPECT_EQ(gm->tabletCoefCamera, c.phone ? -2.0f : 0.0f) << c.what;
    EXPECT_EQ(gm->tabletCoefWidth, c.phone ? 800.0f : 900.0f) << c.what;
    EXPECT_EQ(scaler->referenceResolution.x, gm->tabletCoefWidth) << c.what;
    EXPECT_EQ(scaler->referenceResolution.y, authoredHeight) << c.what;
  }
}

TEST(DetectDevice, TheTabletOptionSetsDebugTablet) {
  ScreenReset reset;
  RegisterGameTypes();
  // The option is static and must be set before the menu loads, since the manager takes it up from
  // there; it is cleared after the load so that later tests start without it.
  GameManager::tabletFromCommandLine = true;
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  qe::Harness h(o);
  ASSERT_TRUE(h.Load("Menu"));
  GameManager::tabletFromCommandLine = false;
  GameManager* gm = GameManager::instance.get();
  ASSERT_NE(gm, nullptr);
  EXPECT_TRUE(gm->debugTablet);
  EXPECT_FALSE(gm->isSmartphone);
  EXPECT_EQ(gm->mainCanvas->referenceResolution.x, 900.0f);
}

// The pixel diagonal of 1080x2340 is about 2577, and divided by 422 dpi it gives 6.107 inches.
TEST(DetectDevice, DiagonalInInches) {
  ScreenReset reset;
  qe::Screen::Set(1080, 2340, 422);
  EXPECT_NEAR(GameManager::DeviceDiagonalSizeInInches(), 6.107f, 0.01f);
  // Compared exactly, not within a tolerance: the two classes must give the same result.
  EXPECT_EQ(Preloader::DeviceDiagonalSizeInInches(), GameManager::DeviceDiagonalSizeInInches());
  // Dividing by a dpi of 0 gives infinity, which exceeds any size limit; this is why an Android
  // device without a dpi is classed as a tablet above.
  qe::Screen::Set(1080, 1920, 0);
  EXPECT_TRUE(std::isinf(GameManager::DeviceDiagonalSizeInInches()));
}

}  // namespace
