// UI widgets driven through the real engine: canvas scaling, rect layout, which widget takes a
// press through the input system, button clicks on release, canvas groups, and what the
// offscreen frame shows (tints, fills).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Platform.h"
#include "engine/time/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace qe {
namespace {

// The blend is (w / 800)^(1 - match) * (h / 600)^match. At 1280x720 and match 0.5 it gives the
// square root of 1.6 * 1.2, about 1.386; a plain average would give 1.4, which is far outside the
// 1e-4 tolerance.
TEST(CanvasScaler, BlendsWidthAndHeightRatiosInLogSpace) {
  struct Case {
    ScaleMode mode;
    float match;
    int w, h;
    float expected;
  } cases[] = {
      {ScaleMode::ScaleWithScreenSize, 0, 1280, 720, 1.6f},   // 1280 / 800
      {ScaleMode::ScaleWithScreenSize, 1, 1280, 720, 1.2f},   // 720 / 600
      {ScaleMode::ScaleWithScreenSize, 0.5f, 1280, 720, std::sqrt(1.6f * 1.2f)},
      {ScaleMode::ScaleWithScreenSize, 0, 800, 600, 1.0f},
      {ScaleMode::ScaleWithScreenSize, 0, 2560, 1440, 3.2f},
      {ScaleMode::ConstantPixelSize, 0, 1280, 720, 2.0f},
  };
  for (const Case& c : cases) {
    CanvasScaler s;
    s.uiScaleMode = c.mode;
    s.referenceResolution = {800, 600};
    s.matchWidthOrHeight = c.match;
    // Set for every row, so a factor that leaked into the screen size mode would double those
    // results. The ConstantPixelSize row is the one that expects it, and there the reference
    // resolution plays no part.
    s.scaleFactor = 2;
    EXPECT_NEAR(s.ScaleFor(c.w, c.h), c.expected, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
  }
}

// Builds an engine with input and UI plus one root canvas. Sizes given to the helpers are canvas
// units, while the rects and pointer positions the tests use are screen pixels.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen is global and outlives the harness, so it is reset here and again in TearDown to
    // keep one test's size from reaching the next.
    Screen::Reset();
    HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    // Reads offscreen_ when the harness runs it, so a derived fixture must set the flag before it
    // calls this SetUp.
    o.installers.push_back([this](Engine& e) {
      InstallInput(e);
      // With this frame the scale is 800 / 400 = 2 pixels a unit. Without it the screen stays at
      // 1280x720 and the same canvas gets 1280 / 400 = 3.2.
      if (offscreen_) InstallOffscreen(e, 800, 600);
      InstallUi(e);
    });
    h_ = std::make_unique<Harness>(o);
    canvas_ = CreateGameObject("Canvas");
    canvas_->AddComponent<Canvas>();
    auto* scaler = canvas_->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {400, 300};  // 800x600 screen: 2 pixels a unit
  }
  void TearDown() override {
    // canvas_ and the widgets the tests made belong to the engine, so the pointers to them must
    // not be used after this.
    h_.reset();
    Screen::Reset();
  }
  // A widget: anchors and pivot at the centre by default, `pos` and `size` in canvas units.
  GameObject* Widget(const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* go = CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
  }
  // The listener keeps the clicks pointer, not a copy of the number, so the counter must stay
  // alive for as long as the engine is stepped.
  Button* MakeButton(const char* name, GameObject* parent, Vec2 pos, Vec2 size, int* clicks) {
    GameObject* go = Widget(name, parent, pos, size);
    go->AddComponent<Image>()->color = {0, 0, 1, 1};
    auto* b = go->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // A missing rect is recorded as a failure but does not stop the test, so the caller's own checks
  // still run on whatever r holds.
  Rect RectOf(GameObject* go) {
    Rect r;
    EXPECT_TRUE(Ui::ScreenRect(go, r));
    return r;
  }
  InputSystem& input() { return *h_->engine().GetSystem<InputSystem>(); }
  // Press at a, release at b, through the input system's queue.
  void Drag(Vec2 a, Vec2 b) {
    input().InjectPointerDown(a);
    // The step between the two events lets the press be handled in a frame of its own before the
    // release is queued.
    h_->Step(1);
    input().InjectPointerUp(b);
    h_->Step(1);
  }

  bool offscreen_ = false;
  std::unique_ptr<Harness> h_;
  GameObject* canvas_ = nullptr;
};

TEST_F(UiTest, RectsFollowAnchorsPivotSizeAndTheTransform) {
  // Screen 1280x720 (Screen::Reset), reference 400x300, match width: 3.2 pixels a unit.
  GameObject* full = Widget("Full", canvas_, {}, {-20, -20});
  auto* rt = full->GetComponent<RectTransform>();
  // With the anchors in opposite corners, sizeDelta is added to the parent's size. -20 units is
  // -64 pixels, which the centred pivot splits into 32 on each side, so the width is 1280 - 64 =
  // 1216.
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  Rect r = RectOf(full);
  EXPECT_NEAR(r.x, 32, 1e-3);
  EXPECT_NEAR(r.y, 32, 1e-3);
  EXPECT_NEAR(r.w, 1280 - 64, 1e-3);
  EXPECT_NEAR(r.h, 720 - 64, 1e-3);

  // Top-right corner, pivot at its own top-right, 10 units in.
  GameObject* corner = Widget("Corner", full, {-10, -10}, {50, 25});
  auto* crt = corner->GetComponent<RectTransform>();
  // Layout y points up and screen y points down, so the position (-10, -10) goes left and down
  // from the parent's corner. The top edge lands at 32 + 10 * 3.2 = 64, and 50x25 units become
  // 160x80 pixels.
  crt->anchorMin = crt->anchorMax = crt->pivot = {1, 1};
  r = RectOf(corner);
  EXPECT_NEAR(r.x + r.w, 1280 - 32 - 32, 1e-3);
  EXPECT_NEAR(r.y, 32 + 32, 1e-3);
  EXPECT_NEAR(r.w, 160, 1e-3);
  EXPECT_NEAR(r.h, 80, 1e-3);

  // Scale and rotation about the pivot; the local position offsets it.
  corner->transform.SetLocalScale({2, 2});
  r = RectOf(corner);
  // The pivot is the top-right corner, so doubling the scale leaves the right edge in place and
  // the widget grows to the left, from 160 to 320 pixels.
  EXPECT_NEAR(r.x + r.w, 1280 - 64, 1e-3);
  EXPECT_NEAR(r.w, 320, 1e-3);
  corner->transform.SetLocalScale({1, 1});
  // The anchored position now places the centre instead of the corner. A quarter turn swaps the
  // sides of the screen rect, so 160x80 reads as 80x160.
  crt->pivot = {0.5f, 0.5f};
  corner->transform.SetLocalRotation(90);
  corner->transform.SetLocalPosition({0, -100});
  r = RectOf(corner);
  EXPECT_NEAR(r.w, 80, 1e-2);
  EXPECT_NEAR(r.h, 160, 1e-2);
  Vec2 c;
  ASSERT_TRUE(Ui::ScreenCenter(corner, c));
  EXPECT_NEAR(c.y, 64 + 320, 1e-2);  // the centre pivot, moved down 100 units

  // An inactive widget has no rect; a canvas that is off has none either.
  corner->SetActive(false);
  EXPECT_FALSE(Ui::ScreenRect(corner, r));
}

TEST_F(UiTest, OnlyInputTargetsTakePressesAndButtonsClickOnRelease) {
  // A full-screen panel: drawn, but no input target, so it never eats a level tap.
  GameObject* panel = Widget("Panel", canvas_, {}, {});
  panel->GetComponent<RectTransform>()->Stretch();
  panel->AddComponent<Image>()->color = {1, 1, 1, 0.5f};
  int clicks = 0;
  Button* b = MakeButton("Play", panel, {0, 0}, {100, 40}, &clicks);
  Vec2 centre;
  ASSERT_TRUE(Ui::ScreenCenter(b->gameObject(), centre));
  // The button is 320x128 pixels around (640, 360), so it spans x 480 to 800 and y 296 to 424.
  // This point hits the panel alone.
  const Vec2 outside{50, 50};

  // `taken` depends on where the press lands, whatever the release does. A click needs both ends
  // on the button, which is why the two mixed rows give none.
  struct Case {
    const char* what;
    Vec2 down, up;
    int clicks;
    bool taken;
  } cases[] = {
      {"tap on the button", centre, centre, 1, true},
      {"tap on the bare panel", outside, outside, 0, false},
      {"press on the button, release outside", centre, outside, 0, true},
      {"press outside, release on the button", outside, centre, 0, false},
  };
  for (const Case& c : cases) {
    clicks = 0;
    input().InjectPointerDown(c.down);
    h_->Step(1);
    // Read before the release is queued, so it tells how the press alone was judged.
    EXPECT_EQ(Input::pressTakenByUi(), c.taken) << c.what;
    input().InjectPointerUp(c.up);
    h_->Step(1);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
  // The harness's own tap goes the same way.
  clicks = 0;
  ASSERT_TRUE(Input::TapAt(centre));
  h_->Step(3);
  EXPECT_EQ(clicks, 1);
}

// A group at alpha 0 lets a press through when it is also not interactable; either condition by
// itself still takes it. Taking a press and clicking are separate results: a widget that is not
// interactable can swallow the press and yet not fire.
TEST_F(UiTest, CanvasGroupsAndInteractableDecideWhatAPressReaches) {
  int clicks = 0;
  GameObject* group = Widget("Group", canvas_, {}, {200, 200});
  auto* g = group->AddComponent<CanvasGroup>();
  Button* b = MakeButton("Button", group, {}, {100, 40}, &clicks);
  Vec2 centre;
  ASSERT_TRUE(Ui::ScreenCenter(b->gameObject(), centre));

  struct Case {
    const char* what;
    float alpha;
    bool interactable, blocks, buttonInteractable, buttonActive;
    bool taken;
    int clicks;
  } cases[] = {
      {"plain", 1, true, true, true, true, true, 1},
      {"group lets presses through", 1, true, false, true, true, false, 0},
      {"invisible and not interactable", 0, false, true, true, true, false, 0},
      {"invisible but interactable still takes it", 0, true, true, true, true, true, 1},
      {"group not interactable: taken, no click", 1, false, true, true, true, true, 0},
      {"button not interactable: taken, no click", 1, true, true, false, true, true, 0},
      {"button off", 1, true, true, true, false, false, 0},
  };
  for (const Case& c : cases) {
    // Each row writes all five settings, so nothing is left over from the row before and rows can
    // be added or moved freely.
    g->alpha = c.alpha;
    g->interactable = c.interactable;
    g->blocksRaycasts = c.blocks;
    b->interactable = c.buttonInteractable;
    b->gameObject()->SetActive(c.buttonActive);
    clicks = 0;
    input().InjectPointerDown(centre);
    h_->Step(1);
    EXPECT_EQ(Input::pressTakenByUi(), c.taken) << c.what;
    input().InjectPointerUp(centre);
    h_->Step(1);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
}

// Both buttons are 100x100 units at the centre of their canvases, so they cover the same pixels
// and the canvas order alone picks the winner.
TEST_F(UiTest, TheTopmostTargetWinsAcrossCanvases) {
  int lowClicks = 0, highClicks = 0;
  MakeButton("Low", canvas_, {}, {100, 100}, &lowClicks);
  GameObject* top = CreateGameObject("Top");
  top->AddComponent<Canvas>()->sortingOrder = 5;
  top->AddComponent<CanvasScaler>()->referenceResolution = {400, 300};
  MakeButton("High", top, {}, {100, 100}, &highClicks);
  // Created later but drawn first: sorting order decides.
  canvas_->GetComponent<Canvas>()->sortingOrder = 10;
  // Low's canvas is at 10 against 5 and takes the click. After the change to 0 the same drag
  // reaches High, so a new order counts without rebuilding either canvas.
  Drag({640, 360}, {640, 360});
  EXPECT_EQ(lowClicks, 1);
  EXPECT_EQ(highClicks, 0);
  canvas_->GetComponent<Canvas>()->sortingOrder = 0;
  Drag({640, 360}, {640, 360});
  EXPECT_EQ(highClicks, 1);
}

TEST_F(UiTest, FadeTweensReachWidgetAlpha) {
  GameObject* w = Widget("W", canvas_, {}, {10, 10});
  auto* img = w->AddComponent<Image>();
  auto* text = w->AddComponent<Text>();
  auto* group = w->AddComponent<CanvasGroup>();
  Tweens::Fade(img, 0, 0.5f);
  Tweens::Fade(text, 0.25f, 0.5f);
  Tweens::Fade(group, 0.5f, 0.5f);
  // Runs 0.1 s past the end of the tweens. The checks compare floats almost exactly, so each fade
  // has to finish on its target and stay there.
  h_->StepSeconds(0.6);
  EXPECT_FLOAT_EQ(img->alpha, 0);
  EXPECT_FLOAT_EQ(text->alpha, 0.25f);
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
}

// Same widgets on a rendered 800x600 frame, where a unit is 2 pixels, so colours can be checked as
// well as rects.
class UiFrameTest : public UiTest {
 protected:
  void SetUp() override {
    offscreen_ = true;
    UiTest::SetUp();
  }
  // Pixels are stored row by row from the top. The point (200, 300) is index 300 * 800 + 200 =
  // 240200, fractions of a pixel are cut off, and the mask drops the top byte to leave 0xRRGGBB.
  uint32_t PixelAt(Vec2 p) {
    int w = 0, h = 0;
    auto px = ReadFramePixels(h_->engine(), &w, &h);
    EXPECT_EQ(w, 800);
    return px.at(size_t(p.y) * size_t(w) + size_t(p.x)) & 0xFFFFFF;
  }
};

TEST_F(UiFrameTest, ButtonsShowTheirStateAndImagesTheirFill) {
  int clicks = 0;
  Button* b = MakeButton("B", canvas_, {-100, 0}, {100, 100}, &clicks);
  // The button's colours tint its image. White replaces the helper's blue so that the pixel read
  // back is the tint itself.
  b->GetComponent<Image>()->color = {1, 1, 1, 1};
  b->pressedColor = {1, 0, 0, 1};
  b->disabledColor = {0, 1, 0, 1};
  Vec2 c;
  ASSERT_TRUE(Ui::ScreenCenter(b->gameObject(), c));
  h_->Step(1);
  EXPECT_EQ(PixelAt(c), 0xFFFFFFu);
  input().InjectPointerDown(c);
  h_->Step(1);
  EXPECT_TRUE(b->pressed());
  EXPECT_EQ(PixelAt(c), 0xFF0000u);
  input().InjectPointerUp(c);
  // Switched off after the release is queued but before the step that handles it, so that one step
  // has to both drop the click and show the disabled colour.
  b->interactable = false;
  h_->Step(1);
  EXPECT_EQ(PixelAt(c), 0x00FF00u);
  EXPECT_EQ(clicks, 0) << "released onto a button that is no longer interactable";

  // Filled images: half from the left, a quarter of a turn clockwise from the top.
  GameObject* bar = Widget("Bar", canvas_, {100, 50}, {100, 40});
  auto* img = bar->AddComponent<Image>();
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Horizontal;
  img->fillAmount = 0.5f;
  GameObject* dial = Widget("Dial", canvas_, {100, -60}, {80, 80});
  auto* radial = dial->AddComponent<Image>();
  radial->type = ImageType::Filled;
  radial->fillMethod = FillMethod::Radial360;
  radial->fillOrigin = 2;
  radial->fillAmount = 0.25f;
  h_->Step(1);
  const Rect r = RectOf(bar);
  // The bar covers x 500 to 700, so the samples fall at 550 and 650, well away from the fill's
  // edge at 600. The unfilled part shows the black background.
  EXPECT_EQ(PixelAt({r.x + r.w * 0.25f, r.y + r.h / 2}), 0xFFFFFFu);
  EXPECT_EQ(PixelAt({r.x + r.w * 0.75f, r.y + r.h / 2}), 0u);
  const Rect d = RectOf(dial);
  EXPECT_EQ(PixelAt({d.x + d.w * 0.75f, d.y + d.h * 0.25f}), 0xFFFFFFu) << "top right quarter";
  EXPECT_EQ(PixelAt({d.x + d.w * 0.25f, d.y + d.h * 0.25f}), 0u) << "top left";
  EXPECT_EQ(PixelAt({d.x + d.w * 0.75f, d.y + d.h * 0.75f}), 0u) << "bottom right";
}

TEST(TextFit, BestFitIsTheLargestSizeThatFits) {
  TextRequest r;
  r.text = "A longer label that must wrap to fit its box";
  r.wrapWidth = 200;
  const int size = Fonts::BestFit(r, 8, 80, 200, 60);
  // The strict bounds make sure the search found a size between its limits, since returning either
  // limit would make the checks below say little.
  ASSERT_GT(size, 8);
  ASSERT_LT(size, 80);
  r.pixelSize = size;
  TextSize s = Fonts::Measure(r);
  EXPECT_LE(s.height, 60);
  EXPECT_LE(s.width, 200);
  r.pixelSize = size + 1;
  s = Fonts::Measure(r);
  // One size larger has to break the height or the width limit, which proves that no larger
  // neighbour was passed over.
  EXPECT_TRUE(s.height > 60 || s.width > 200);
  // Nothing fits: the minimum.
  EXPECT_EQ(Fonts::BestFit(r, 8, 80, 5, 5), 8);
}

TEST(TextLayout, WrapsAtSpacesAndBetweenCjkCharacters) {
  TextRequest r;
  r.pixelSize = 20;
  r.text = "one two three four five six";
  const TextSize line = Fonts::Measure(r);
  EXPECT_EQ(line.lines, 1);
  // Wrap widths are taken from the measured line, not fixed in pixels, so the line counts hold
  // whatever the font's metrics are.
  r.wrapWidth = line.width / 2;
  const TextSize wrapped = Fonts::Measure(r);
  EXPECT_GE(wrapped.lines, 2);
  EXPECT_LE(wrapped.width, r.wrapWidth);
  r.text = "你好世界你好世界你好世界";  // no spaces at all
  // A wrap width of 0 means no wrapping, which gives the full length. A third of that then needs
  // at least three lines.
  r.wrapWidth = 0;
  const TextSize cjk = Fonts::Measure(r);
  r.wrapWidth = cjk.width / 3;
  EXPECT_GE(Fonts::Measure(r).lines, 3);
  r.text = "a\nb\n\nc";
  r.wrapWidth = 0;
  // The empty line between the two breaks counts as a line of its own.
  EXPECT_EQ(Fonts::Measure(r).lines, 4);
  // Arial resolves to an installed metric-compatible face, not to nothing.
  EXPECT_FALSE(Fonts::Resolve("Arial.ttf", FontStyle::Normal).empty());
  EXPECT_NE(Fonts::Resolve("Arial", FontStyle::Normal).find("Liberation"), std::string::npos);
}

}  // namespace
}  // namespace qe
