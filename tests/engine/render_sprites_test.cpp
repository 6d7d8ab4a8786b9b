// Sprites: natural sizes, size buckets, rasterising once per bucket (a scale tween must not
// rasterise every frame), the disk cache across runs, PNG pictures, straight alpha, and the
// check that scenes name existing pictures.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/time/Tween.h"

namespace qe {
namespace {

namespace fs = std::filesystem;

// Each test gets a throwaway folder with two small SVGs, and the process-wide Sprites state is
// pointed at it for that test and cleared afterwards. A test writes any further pictures, asks for
// sizes with Info and for pixels with Rasterise, and judges the work done by the counters in
// stats(), read as differences from a value taken earlier. Requested pixels pass through a bucket
// first, so many sizes share one raster. The last test runs the same path through a whole engine,
// with a camera and a growing box.
class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "quillory-sprites-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so t must be a writable buffer and is
    // copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    fs::create_directories(dir_ / "sprites");
    Sprites::SetFolder((dir_ / "sprites").string());
    Sprites::SetDiskCache("");
    // The two pictures state their size differently: box by width and height, viewbox by its
    // viewBox alone, which must read as 50 by 100.
    Write("box", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="64" height="32" fill="#ff0000" fill-opacity="0.5"/></svg>)");
    Write("viewbox", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 100"><circle cx="25" cy="50" r="20"/></svg>)");
  }
  void TearDown() override {
    Sprites::SetDiskCache("");
    Sprites::SetFolder("");
    // Tests reuse names such as "box" in different folders, so what is held in memory must go or a
    // later test could read this one's picture.
    Sprites::Clear();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& svg) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a test reads it. An existing file of that name is replaced.
    std::ofstream(dir_ / "sprites" / (name + ".svg")) << svg;
  }
  static uint32_t Pixel(const Raster& r, int x, int y) {
    // pitch is in bytes and may include padding, so the row step is pitch / 4 and not the width.
    // With a pitch of 256, pixel (3, 2) is at index 2 * 64 + 3 = 131.
    return static_cast<const uint32_t*>(r.surface()->pixels)[y * (r.surface()->pitch / 4) + x];
  }
  fs::path dir_;
};

TEST_F(SpriteTest, SizesAndBuckets) {
  const SpriteInfo* box = Sprites::Info("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width, 64);
  EXPECT_EQ(box->height, 32);
  EXPECT_TRUE(box->vector);
  const SpriteInfo* vb = Sprites::Info("viewbox");
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->width, 50);
  EXPECT_EQ(vb->height, 100);
  EXPECT_EQ(Sprites::Info("missing"), nullptr);
  EXPECT_FALSE(Sprites::Exists("missing"));

  // Sizes round up to the next bucket: 9 gives 12, 129 gives 192, 513 gives 640. Zero takes the
  // smallest bucket, 8, and huge sizes stop at 4096. 64.00001f stays at 64, so float noise in a
  // scale does not cost a bigger raster.
  const std::pair<float, int> buckets[] = {{0, 8},       {1, 8},      {8, 8},      {9, 12},      {13, 16},
                                           {100, 128},   {128, 128},  {129, 192},  {300, 384},   {385, 512},
                                           {512, 512},   {513, 640},  {1470, 1536}, {2048, 2048}, {64.00001f, 64},
                                           {1e6f, 4096}};
  for (auto [px, b] : buckets) EXPECT_EQ(Sprites::BucketFor(px), b) << px;

  // The longest side gets the bucket; the other keeps the aspect.
  auto r = Sprites::Rasterise("box", 128);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width(), 128);
  EXPECT_EQ(r->height(), 64);
  // Straight alpha: half-transparent red stays red, not darkened by premultiplication.
  const uint32_t p = Pixel(*r, 64, 32);
  // Pixels are read as ARGB, alpha in the top byte and red below it. Premultiplied red would be
  // near 128 here instead of 255. Opacity 0.5 of 255 is 127.5, hence the tolerance of 1 on the
  // alpha.
  EXPECT_EQ((p >> 16) & 255, 255u);
  EXPECT_NEAR(double(p >> 24), 128, 1);
  const int rendered = Sprites::stats().svgRendered;
  // Comparing pointers shows that the raster is shared and not an equal copy; the counter shows
  // that none was drawn and thrown away.
  EXPECT_EQ(Sprites::Rasterise("box", 100).get(), r.get()) << "same bucket, same raster";
  EXPECT_EQ(Sprites::stats().svgRendered, rendered);
}

// Soft art names on its root the largest size worth rasterising; drawn bigger, every bucket
// above shares that one raster. Anything else (no number, a child's attribute) sets no limit.
TEST_F(SpriteTest, SoftArtStopsAtItsRasterLimit) {
  const std::string circle = R"(<circle cx="64" cy="64" r="60" fill="#fff" fill-opacity="0.2"/>)";
  // The limit of 100 is deliberately not a bucket itself: it is rounded up like any size, so glow
  // stops at 128.
  Write("glow", R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" data-raster-max="100">)" + circle + "</svg>");
  Write("nonumber", R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" data-raster-max="big">)" + circle + "</svg>");
  Write("child", R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128"><g data-raster-max="64">)" + circle + "</g></svg>");
  // Below its limit glow behaves as usual, 40 giving 48. At 1000 it would take 1024 but is held to
  // 128, while the three pictures without a valid limit on the root do get 1024.
  const std::tuple<const char*, float, int> cases[] = {
      {"glow", 40, 48}, {"glow", 128, 128}, {"glow", 1000, 128}, {"glow", 3000, 128},
      {"nonumber", 1000, 1024}, {"child", 1000, 1024}, {"box", 1000, 1024}};
  for (auto [name, px, bucket] : cases) {
    const SpriteInfo* info = Sprites::Info(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(Sprites::RasterBucket(*info, px), bucket) << name << " at " << px;
  }
  const int before = Sprites::stats().svgRendered;
  // All three sizes fall to bucket 128, so one call must merge them into a single rendering
  // instead of drawing the same raster three times.
  Sprites::Prefetch({{"glow", 1024}, {"glow", 512}, {"glow", 2048}});
  EXPECT_EQ(Sprites::stats().svgRendered - before, 1);
  // Rasterise applies the limit by itself: callers may pass the size they draw at and must be
  // ready for a smaller raster.
  auto big = Sprites::Rasterise("glow", 1024);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width(), 128);
  EXPECT_EQ(Sprites::Rasterise("glow", 2048).get(), big.get());
  EXPECT_EQ(Sprites::stats().svgRendered - before, 1);
}

// Pictures parsed ahead on workers read as they would have; missing and faulty ones are still
// reported by the first Info that asks, once.
TEST_F(SpriteTest, WarmedUpPicturesReadAsBeforeAndFaultsAreStillReported) {
  Write("bad", "<svg this is not");
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) errors.emplace_back(text);
  });
  // The sink refers to the local errors vector, so it has to be removed on every way out,
  // including an ASSERT that returns early. Declared after errors, this guard is destroyed before
  // it.
  struct Unsink {
    ~Unsink() { Log::SetSink(nullptr); }
  } unsink;
  Sprites::WarmUpAsync([] { return std::vector<std::string>{"box", "viewbox", "bad", "nothere", "../box"}; });
  const SpriteInfo* box = Sprites::Info("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width, 64);
  EXPECT_EQ(box->height, 32);
  const SpriteInfo* view = Sprites::Info("viewbox");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->width, 50);
  EXPECT_EQ(view->height, 100);
  auto raster = Sprites::Rasterise("box", 64);
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->width(), 64);
  // The good pictures have been read by now, and the faults met while warming up must not have
  // been logged on their account.
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Sprites::Info("bad"), nullptr);
  EXPECT_EQ(Sprites::Info("nothere"), nullptr);
  EXPECT_EQ(Sprites::Info("../box"), nullptr);
  // Four failing lookups but three distinct names: the second request for "bad" returns null again
  // without another error line.
  EXPECT_EQ(Sprites::Info("bad"), nullptr);
  EXPECT_EQ(errors.size(), 3u);
}

TEST_F(SpriteTest, DiskCacheServesALaterRunAndFollowsTheContent) {
  Sprites::SetDiskCache((dir_ / "cache").string());
  auto first = Sprites::Rasterise("box", 64);
  ASSERT_TRUE(first);
  // Taken after the first rasterising, which also fills the cache, so the later differences count
  // only what follows.
  const int rendered = Sprites::stats().svgRendered, hits = Sprites::stats().diskHits;
  // Copied pixel by pixel through Pixel, so that row padding, which may differ between two
  // surfaces, stays out of the comparison.
  std::vector<uint32_t> before;
  for (int y = 0; y < first->height(); ++y)
    for (int x = 0; x < first->width(); ++x) before.push_back(Pixel(*first, x, y));

  // A later run: nothing in memory, the same file.
  Sprites::Clear();
  auto again = Sprites::Rasterise("box", 64);
  ASSERT_TRUE(again);
  EXPECT_EQ(Sprites::stats().svgRendered, rendered) << "rasterised again instead of read from the cache";
  EXPECT_EQ(Sprites::stats().diskHits, hits + 1);
  std::vector<uint32_t> after;
  for (int y = 0; y < again->height(); ++y)
    for (int x = 0; x < again->width(); ++x) after.push_back(Pixel(*again, x, y));
  EXPECT_EQ(before, after);

  // Changed content is a different picture, whatever the cache holds.
  Write("box", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="64" height="32" fill="#0000ff"/></svg>)");
  // Without this the red raster in memory would answer and the file would not be looked at.
  Sprites::Clear();
  auto blue = Sprites::Rasterise("box", 64);
  ASSERT_TRUE(blue);
  EXPECT_EQ(Sprites::stats().svgRendered, rendered + 1);
  EXPECT_EQ(Pixel(*blue, 32, 16) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(SpriteTest, PngPicturesKeepTheirOwnSize) {
  // Opaque green reads the same with red and blue swapped, so this test does not depend on the
  // channel order WritePng expects.
  std::vector<uint32_t> px(20 * 10, 0xFF00FF00);
  ASSERT_TRUE(Platform::WritePng((dir_ / "sprites" / "green.png").string(), px.data(), 20, 10));
  const SpriteInfo* info = Sprites::Info("green");
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->vector);
  EXPECT_EQ(info->width, 20);
  // The requested size is ignored for a PNG: asking for 1024 still yields the 20 pixels it has.
  auto r = Sprites::Rasterise("green", 1024);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width(), 20);
  EXPECT_EQ(Pixel(*r, 5, 5), 0xFF00FF00u);
  // Released once a texture holds it, it is decoded again when asked for.
  Sprites::Release("green", 0);
  // No test step has rasterised box here; releasing something that is not held must do no harm.
  Sprites::Release("box", 64);
  auto again = Sprites::Rasterise("green", 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(Pixel(*again, 19, 9), 0xFF00FF00u);
}

TEST_F(SpriteTest, ScenesNameExistingPictures) {
  // Returns an empty text on success and the error otherwise, so one string comparison checks both
  // outcomes.
  auto compile = [](const std::string& sprite) {
    const std::string text = R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "sprite": ")" +
                             sprite + R"("}]}]})";
    std::string error;
    // The component types must be registered before Compile meets "SpriteRenderer". The lambda
    // runs more than once, so repeated registration has to be harmless.
    RegisterEngineTypes();
    auto t = TemplateCache::Compile("test.json", text, false, nullptr, &error);
    return t ? std::string() : error;
  };
  EXPECT_EQ(compile("box"), "");
  EXPECT_NE(compile("nope").find("no sprite \"nope\""), std::string::npos) << compile("nope");
}

TEST_F(SpriteTest, AScaleTweenRasterisesOncePerBucketNotPerFrame) {
  Screen::Reset();
  HarnessOptions o;
  // The harness uses the fixture's folder as its assets, so its sprites folder is the one holding
  // box.svg.
  o.assetsDir = dir_.string();
  o.installers.push_back([](Engine& e) { InstallOffscreen(e, 640, 360); });
  Harness h(o);
  GameObject* cam = CreateGameObject("Camera");
  // The size is half the view's height: 360 pixels over 3.6 units.
  cam->AddComponent<Camera>()->orthographicSize = 1.8f;  // 100 pixels a unit
  GameObject* go = CreateGameObject("Box");
  go->AddComponent<SpriteRenderer>()->sprite = "box";
  h.Step(1);
  // Taken after a frame at natural size, so that the tween is charged only for the growth.
  const int before = Sprites::stats().svgRendered;
  // 64 -> 320 pixels wide over a second: buckets 64, 96, 128, 192, 256, 384 at most.
  Tweens::Scale(go, {5, 5}, 1);
  h.Step(70);
  // Rendering per frame would give dozens over 70 frames. The lower bound matters too: with fewer
  // than two, the box would just be a stretched small raster.
  EXPECT_LE(Sprites::stats().svgRendered - before, 6);
  EXPECT_GE(Sprites::stats().svgRendered - before, 2);
  // The buckets it passed through are let go once unused; the one in use stays.
  EXPECT_GE(ActiveSceneRenderer()->spriteTextureCount(), 2);
  // Long enough for unused textures to expire. The scale stands still by then, so five more frames
  // must render nothing new.
  h.Step(700);
  EXPECT_EQ(ActiveSceneRenderer()->spriteTextureCount(), 1);
  const int settled = Sprites::stats().svgRendered;
  h.Step(5);
  EXPECT_EQ(Sprites::stats().svgRendered, settled);
}

}  // namespace
}  // namespace qe
