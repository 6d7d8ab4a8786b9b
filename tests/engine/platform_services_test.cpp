// Platform services through the scripted device: language, addresses, quit, data folder,
// PNG files, window sizes, drawing resolution headless, camera captures.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>
#include <memory>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"

namespace qe {
namespace {

namespace fs = std::filesystem;

// Platform and Screen hold process-wide state, so each test binds its own scripted device and
// TearDown undoes the binding, both overrides and the screen. A new override used in a test must
// be undone there as well.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::Bind(&device_);
    // mkdtemp replaces the six X's in place, so it needs a writable string; `dir_` is taken
    // afterwards, when the name is final.
    std::string t = (fs::temp_directory_path() / "quillory-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override {
    // The platform was given a pointer to a member of this fixture, so it has to let go before the
    // fixture is destroyed.
    Platform::Bind(nullptr);
    Platform::SetLanguageOverride("");
    Platform::SetDataFolderOverride("");
    Screen::Reset();
    // The error code form keeps a failed delete from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  ScriptedPlatform device_;
  fs::path dir_;
};

// A non-empty override replaces the whole locale, not just the language: "en_US" with "RU" gives
// "ru" and an empty region, not "US". Either separator works, letter case is evened out ("ZH_CN"
// gives "zh" and "CN"), an encoding after the dot is dropped, and "C" or nothing at all falls back
// to English.
TEST_F(PlatformTest, LanguageComesFromTheDeviceOrTheStandIn) {
  struct Case {
    const char* locale;
    const char* override;
    const char* lang;
    const char* region;
  } cases[] = {
      {"ru_RU", "", "ru", "RU"},        {"be", "", "be", ""},           {"zh_TW", "", "zh", "TW"},
      {"pt-BR", "", "pt", "BR"},        {"de_DE.UTF-8", "", "de", "DE"}, {"C", "", "en", ""},
      {"", "", "en", ""},               {"en_US", "RU", "ru", ""},      {"en_US", "ZH_CN", "zh", "CN"},
      {"ja_JP", "vi-VN", "vi", "VN"},
  };
  for (const Case& c : cases) {
    device_.locale = c.locale;
    Platform::SetLanguageOverride(c.override);
    EXPECT_EQ(Platform::Language(), c.lang) << c.locale << " / " << c.override;
    EXPECT_EQ(Platform::Region(), c.region) << c.locale << " / " << c.override;
  }
}

TEST_F(PlatformTest, AddressesAreRecordedAndQuitEndsTheLoop) {
  HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  Harness h(o);
  EXPECT_TRUE(Platform::OpenURL("mailto:studio@example.com"));
  EXPECT_TRUE(Platform::OpenURL("https://example.com/game"));
  EXPECT_EQ(device_.openedUrls, (std::vector<std::string>{"mailto:studio@example.com", "https://example.com/game"}));
  EXPECT_FALSE(h.engine().quitRequested());
  // The call is static, yet it has to reach the engine of the living harness as well as the
  // device, which counts it.
  Platform::Quit();
  EXPECT_TRUE(h.engine().quitRequested());
  EXPECT_EQ(device_.quits, 1);
}

TEST_F(PlatformTest, DeviceShapeAndDataFolder) {
  device_.kind = PlatformKind::Android;
  device_.width = 2400;
  device_.height = 1080;
  device_.dpi = 400;
  device_.nativeWidth = 2400;
  device_.nativeHeight = 1080;
  // The values set above are read through Screen only after this call. The data folder below is
  // set later and is found without another Apply.
  device_.Apply();
  EXPECT_EQ(Screen::width(), 2400);
  EXPECT_EQ(Screen::dpi(), 400);
  EXPECT_EQ(Screen::nativeHeight(), 1080);
  EXPECT_EQ(Screen::platform(), PlatformKind::Android);
  EXPECT_EQ(Platform::Kind(), PlatformKind::Android);

  device_.dataFolder = (dir_ / "device").string();
  EXPECT_EQ(Platform::DataFolder(), device_.dataFolder);
  // The override wins over the device's folder, and its trailing slash is dropped: "save/" comes
  // back as "save".
  Platform::SetDataFolderOverride((dir_ / "save/").string());
  EXPECT_EQ(Platform::DataFolder(), (dir_ / "save").string());
  EXPECT_EQ(Platform::TargetFrameRate(), 60);
}

TEST_F(PlatformTest, PngFilesAreWrittenWholeAndReplaced) {
  // Neither folder in this path exists yet, so the first write has to create them.
  const std::string path = (dir_ / "Textures/Rendered/image.png").string();
  // The second picture is smaller than the first, so a width of 2 proves that the file was
  // replaced. Its colour is half-transparent red, which shows whether alpha survives the trip
  // without altering the red.
  std::vector<uint32_t> a(4 * 3, 0xFF112233), b(2 * 2, 0x80FF0000);
  ASSERT_TRUE(Platform::WritePng(path, a.data(), 4, 3));
  ASSERT_TRUE(Platform::WritePng(path, b.data(), 2, 2));
  SDL_Surface* s = IMG_Load(path.c_str());
  ASSERT_NE(s, nullptr);
  // The loader picks the surface format itself; after conversion a pixel can be compared as one
  // ARGB number.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  EXPECT_EQ(argb->w, 2);
  EXPECT_EQ(static_cast<uint32_t*>(argb->pixels)[0], 0x80FF0000u);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(s);
  EXPECT_FALSE(fs::exists(path + ".part"));
  EXPECT_FALSE(Platform::WritePng((dir_ / "x.png").string(), nullptr, 2, 2));
}

// Text is refused as a whole if any part is wrong: "12a0x720" must not be read as 12. "8x8" is
// well formed but too small. After a refusal the values of `w` and `h` are not checked, so callers
// should not count on them.
TEST(WindowSize, ParsesWidthByHeight) {
  struct Case {
    const char* text;
    bool ok;
    int w, h;
  } cases[] = {{"1280x720", true, 1280, 720}, {"800X600", true, 800, 600}, {"1280", false, 0, 0},
               {"x720", false, 0, 0},         {"1280x", false, 0, 0},     {"12a0x720", false, 0, 0},
               {"8x8", false, 0, 0},          {"-5x10", false, 0, 0}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(ParseWindowSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
  }
}

TEST_F(PlatformTest, HeadlessDrawingTakesTheResolutionAskedForAndCapturesCameras) {
  Screen::Reset();
  HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  // A failed assertion inside the lambda ends only the lambda; the test itself would go on.
  o.installers.push_back([](Engine& e) { ASSERT_TRUE(InstallOffscreen(e, 1280, 720)); });
  Harness h(o);
  GameObject* cam = CreateGameObject("Camera");
  auto* c = cam->AddComponent<Camera>();
  c->backgroundColor = {0, 0, 1, 1};
  h.Step(1);
  int w = 0, hh = 0;
  ReadFramePixels(h.engine(), &w, &hh);
  EXPECT_EQ(w, 1280);
  Screen::SetResolution(640, 360, true);
  // The new size is read from a frame drawn after the request, hence a step before the pixels are
  // fetched.
  h.Step(1);
  const auto px = ReadFramePixels(h.engine(), &w, &hh);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(hh, 360);
  EXPECT_EQ(Screen::width(), 640);
  EXPECT_TRUE(Screen::fullScreen());
  // The mask removes alpha, leaving the camera's pure blue background.
  EXPECT_EQ(px.at(100) & 0xFFFFFF, 0x0000FFu);

  const std::string shot = (dir_ / "Textures/Rendered/image.png").string();
  ASSERT_TRUE(WriteCameraCapture(h.engine(), *c, shot));
  EXPECT_TRUE(fs::exists(shot));
  // No display, no picture.
  HarnessOptions bare;
  bare.assetsDir = QUILLORY_ASSETS;
  Harness none(bare);
  EXPECT_FALSE(WriteScreenshot(none.engine(), (dir_ / "none.png").string()));
  // Null size pointers are accepted, and an engine without a drawing surface gives an empty list.
  EXPECT_TRUE(ReadFramePixels(none.engine(), nullptr, nullptr).empty());
}

}  // namespace
}  // namespace qe
