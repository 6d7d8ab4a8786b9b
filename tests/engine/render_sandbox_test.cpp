// The sandbox scene drawn headless into an offscreen surface, checked by its pixels: sprites
// under both cameras, the button's colour where the button is, and real glyphs for six
// scripts (each text differs from the same text drawn by a font that lacks the script).
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace qe {
namespace {

struct Frame {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

Frame Grab(Engine& e) {
  Frame f;
  f.px = ReadFramePixels(e, &f.w, &f.h);
  return f;
}

int Channel(uint32_t p, int shift) { return int((p >> shift) & 255); }

bool Near(uint32_t p, uint32_t rgb, int tolerance) {
  return std::abs(Channel(p, 16) - Channel(rgb, 16)) <= tolerance &&
         std::abs(Channel(p, 8) - Channel(rgb, 8)) <= tolerance && std::abs(Channel(p, 0) - Channel(rgb, 0)) <= tolerance;
}

// Pixels of a screen rectangle, clipped to the frame.
std::vector<uint32_t> Crop(const Frame& f, Rect r) {
  std::vector<uint32_t> out;
  const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
  const int x1 = std::min(f.w, int(r.x + r.w)), y1 = std::min(f.h, int(r.y + r.h));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.push_back(f.at(x, y));
  return out;
}

// An installed family whose own font has none of `chars` (checked through the text layout
// with fallback off, so it is the font the renderer really picks for that family).
std::string FamilyLacking(const std::u32string& chars, const std::string& sample) {
  FcInit();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  std::set<std::string> families;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcCharSet* cs = nullptr;
    FcChar8* fam = nullptr;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch) continue;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch) continue;
    bool lacks = true;
    for (char32_t c : chars) lacks = lacks && !FcCharSetHasChar(cs, c);
    if (lacks) families.insert(reinterpret_cast<const char*>(fam));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  std::string found;
  Fonts::SetFallback(false);
  for (const std::string& fam : families) {
    TextRequest r{sample, fam, FontStyle::Normal, 24};
    if (Fonts::Measure(r).missingGlyphs > 0) {
      found = fam;
      break;
    }
  }
  Fonts::SetFallback(true);
  return found;
}

// The game's assets drawn into a 1280x720 offscreen surface.
HarnessOptions OffscreenOptions() {
  HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  o.installers.push_back([](Engine& e) { ASSERT_TRUE(InstallOffscreen(e, 1280, 720)); });
  return o;
}

class SandboxFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    h_ = std::make_unique<Harness>(OffscreenOptions());
    ASSERT_TRUE(h_->Load("Sandbox"));
    h_->Step(10);
  }
  void TearDown() override {
    Fonts::SetFallback(true);
    h_.reset();
    Screen::Reset();
  }
  Rect ScreenRectOf(const char* path) {
    Rect r;
    EXPECT_TRUE(Ui::ScreenRect(h_->Find(path), r)) << path;
    return r;
  }
  std::unique_ptr<Harness> h_;
};

TEST_F(SandboxFrame, DrawsBothCamerasTheUiAndTheEffects) {
  const Frame f = Grab(h_->engine());
  ASSERT_EQ(f.w, 1280);
  ASSERT_EQ(f.h, 720);
  std::set<uint32_t> colours(f.px.begin(), f.px.end());
  EXPECT_GT(colours.size(), 200u) << "a blank or flat frame";

  // Menu camera: its sky and its hills (layer 8 only it draws).
  EXPECT_TRUE(Near(f.at(1200, 300), 0x8fd3ff, 3)) << std::hex << f.at(1200, 300);
  EXPECT_TRUE(Near(f.at(1240, 705), 0x4f9a45, 6)) << std::hex << f.at(1240, 705);
  // Level camera: the crate and the star it draws over the menu camera's picture.
  Camera* level = h_->Find("LevelCamera")->GetComponent<Camera>();
  const Vec2 star = level->WorldToScreenPoint(h_->Find("Level/Star")->transform.position());
  EXPECT_TRUE(Near(f.at(int(star.x), int(star.y)), 0xffd23f, 20)) << std::hex << f.at(int(star.x), int(star.y));
  const Vec2 crate = level->WorldToScreenPoint(h_->Find("Level/CrateRight")->transform.position() + Vec2{0.25f, 0.25f});
  // The point may fall on the soft edge between the crate's outline and its fill: one of its
  // neighbours shows a colour of the crate.
  bool crateColour = false;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const uint32_t cp = f.at(int(crate.x) + dx, int(crate.y) + dy);
      crateColour |= Near(cp, 0xb5773b, 30) || Near(cp, 0x6b4220, 30) || Near(cp, 0xd99a5b, 30);
    }
  EXPECT_TRUE(crateColour) << std::hex << f.at(int(crate.x), int(crate.y));

  // The button's colour where the button is (left of its label).
  const Rect b = ScreenRectOf("Canvas/ClickButton");
  EXPECT_NEAR(b.x + b.w / 2, 640, 1);
  EXPECT_TRUE(Near(f.at(int(b.x + 14), int(b.y + b.h / 2)), 0xff8c1a, 3)) << std::hex << f.at(int(b.x + 14), int(b.y + b.h / 2));
  // Its label is white on it.
  int white = 0;
  for (uint32_t p : Crop(f, b)) white += Near(p, 0xffffff, 10);
  EXPECT_GT(white, 300);

  // Effects are live: a burst and a trail behind the orbiting ball.
  EXPECT_GT(h_->Find("Level/Burst")->GetComponent<ParticleSystem>()->particleCount(), 10);
  EXPECT_GT(h_->Find("Level/Ball")->GetComponent<TrailRenderer>()->pointCount(), 3);
}

TEST_F(SandboxFrame, SixScriptsHaveRealGlyphs) {
  struct Case {
    const char* object;
    std::u32string key;  // letters of the script the comparison font must lack
    const char* sample;
  };
  const Case cases[] = {
      {"Text_EN", U"Hellowrd", "Hello world"},
      {"Text_RU", U"Приветмир", "Привет мир"},
      {"Text_VI", U"ếớệ", "Xin chào thế giới, tiếng Việt"},
      {"Text_ZH", U"你好世界", "你好世界"},
      {"Text_JA", U"こんにち", "こんにちは世界"},
      {"Text_KO", U"안녕하세요", "안녕하세요 세계"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    Text* t = h_->Find(std::string("Canvas/Languages/") + c.object)->GetComponent<Text>();
    ASSERT_NE(t, nullptr);
    // As the sandbox shows it: every character found in some font.
    TextRequest as{t->text, t->font, t->fontStyle, 40};
    EXPECT_EQ(Fonts::Measure(as).missingGlyphs, 0) << t->text;

    // Drawn with a font that lacks the script: with fallback the glyphs come from another
    // font, without it the lacking font draws its boxes. The two must differ.
    const std::string lacking = FamilyLacking(c.key, c.sample);
    ASSERT_FALSE(lacking.empty()) << "no installed font lacks the script";
    t->text = c.sample;
    t->font = lacking;
    h_->Step(1);
    const Rect r = ScreenRectOf((std::string("Canvas/Languages/") + c.object).c_str());
    const std::vector<uint32_t> withFallback = Crop(Grab(h_->engine()), r);
    Fonts::SetFallback(false);
    h_->Step(1);
    const std::vector<uint32_t> boxes = Crop(Grab(h_->engine()), r);
    Fonts::SetFallback(true);
    ASSERT_EQ(withFallback.size(), boxes.size());
    int differ = 0, ink = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      differ += withFallback[i] != boxes[i];
      ink += Channel(withFallback[i], 16) < 120;  // dark text on the light panel
    }
    EXPECT_GT(ink, 150) << "no glyphs drawn with " << lacking;
    EXPECT_GT(differ, 150) << "same pixels as the boxes of " << lacking;
    TextRequest probe{c.sample, lacking, FontStyle::Normal, 40};
    EXPECT_EQ(Fonts::Measure(probe).missingGlyphs, 0);
  }
}

TEST_F(SandboxFrame, ScreenshotIsAPngOfTheFrame) {
  const std::string out = (std::filesystem::temp_directory_path() / "quillory_sandbox_test.png").string();
  std::filesystem::remove(out);
  ASSERT_TRUE(WriteScreenshot(h_->engine(), out));
  EXPECT_GT(std::filesystem::file_size(out), 10000u);
  std::filesystem::remove(out);
}

// A first frame looks for what it lacks before it draws: what it shows must still be whole,
// each text laid out once, and match the next frame where nothing moves.
TEST(SandboxFirstFrame, IsWholeWithEachTextLaidOutOnce) {
  Screen::Reset();
  Harness h(OffscreenOptions());
  ASSERT_TRUE(h.engine().LoadScene("Sandbox", LoadSceneMode::Single));  // not Load: it steps a frame
  h.Step(1);
  const Frame first = Grab(h.engine());
  const SceneRenderer* scene = ActiveSceneRenderer();
  ASSERT_NE(scene, nullptr);
  EXPECT_GT(scene->stats().spritesDrawn, 5);
  EXPECT_GT(scene->stats().textsDrawn, 6);
  EXPECT_EQ(scene->stats().textRenders, scene->stats().textsDrawn);
  EXPECT_TRUE(Near(first.at(1200, 300), 0x8fd3ff, 3)) << std::hex << first.at(1200, 300);
  Rect button, languages;
  ASSERT_TRUE(Ui::ScreenRect(h.Find("Canvas/ClickButton"), button));
  ASSERT_TRUE(Ui::ScreenRect(h.Find("Canvas/Languages"), languages));
  h.Step(1);
  const Frame second = Grab(h.engine());
  EXPECT_EQ(Crop(first, button), Crop(second, button));
  EXPECT_EQ(Crop(first, languages), Crop(second, languages));
  Screen::Reset();
}

}  // namespace
}  // namespace qe
