// Particles, trails and what cameras draw, on the real engine (offscreen for the pictures).
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"

namespace qe {
namespace {

// Each test gets its own engine on a 320x180 surface. The pixel positions in the camera and text
// tests are worked out from that size, so changing it means working them out again.
class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    o.installers.push_back([](Engine& e) { InstallOffscreen(e, 320, 180); });
    h_ = std::make_unique<Harness>(o);
  }
  void TearDown() override {
    h_.reset();
    Screen::Reset();
  }
  // The object is switched off before the component is added, so nothing plays until the caller
  // has set its fields and activates it or calls Play. The bursts give 5 particles at once and 7
  // more at half a second, and a life of ten seconds outlasts the tests, so counts are plain sums:
  // 5, then 12.
  ParticleSystem* Particles(const char* name, GameObject* parent = nullptr) {
    GameObject* go = CreateGameObject(name, parent);
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->lifetimeMin = ps->lifetimeMax = 10;
    ps->bursts = {{0, 5}, {0.5f, 7}};
    return ps;
  }
  // Pixels are stored row by row from the top, and alpha is masked off. Each call reads the whole
  // frame again, so loops over many pixels should read it once, as the text test does.
  uint32_t PixelAt(int x, int y) {
    int w = 0, hh = 0;
    auto px = ReadFramePixels(h_->engine(), &w, &hh);
    return px.at(size_t(y) * size_t(w) + size_t(x)) & 0xFFFFFF;
  }
  std::unique_ptr<Harness> h_;
};

TEST_F(EffectsTest, BurstsStreamsStopAndClear) {
  ParticleSystem* ps = Particles("Fx");
  ps->gameObject()->SetActive(true);  // plays on awake: the time-0 burst at once
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 5);
  // 0.6 seconds passes the second burst at 0.5, so 5 + 7 = 12.
  h_->StepSeconds(0.6);
  EXPECT_EQ(ps->particleCount(), 12);
  h_->StepSeconds(1);
  EXPECT_FALSE(ps->isEmitting()) << "a cycle that does not loop ends";
  EXPECT_TRUE(ps->isPlaying()) << "its particles live on";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  // A system counts as playing while it emits or still has living particles; after the cycle's end
  // and Clear it has neither.
  EXPECT_FALSE(ps->isPlaying());

  // A looping stream: 20 a second, capped.
  ps->bursts.clear();
  ps->looping = true;
  ps->rateOverTime = 20;
  ps->maxParticles = 15;
  ps->Play();
  // Half a second at 20 a second makes 10, give or take one for where the frames fall. Two more
  // seconds would bring 50, but none has died yet and the cap holds the count at 15.
  h_->StepSeconds(0.5);
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  h_->StepSeconds(2);
  EXPECT_EQ(ps->particleCount(), 15);
  ps->Stop();
  const int left = ps->particleCount();
  h_->StepSeconds(0.5);
  EXPECT_EQ(ps->particleCount(), left) << "stopped: no new ones, old ones live out their life";
  // Short lives run out.
  ps->lifetimeMin = ps->lifetimeMax = 0.2f;
  // Clear removes the stream's particles first, so the counts below do not include them.
  ps->Clear();
  ps->Play();
  ps->Stop();
  h_->StepSeconds(0.3);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(EffectsTest, PausedGameTimeFreezesParticlesButSimulateAndRealtimeRunThem) {
  ParticleSystem* parent = Particles("Parent");
  ParticleSystem* child = Particles("Child", parent->gameObject());
  // Both systems must wait for the explicit Play below, so that the child can only have been
  // started by its parent. The child's own object is never switched on here.
  child->playOnAwake = false;
  parent->playOnAwake = false;
  parent->gameObject()->SetActive(true);
  parent->Play();  // with its children
  EXPECT_TRUE(child->isPlaying());
  h_->engine().SetTimeScale(0);
  // Play has already released the burst at time 0, so 5 particles exist although the cycle's clock
  // never moves.
  h_->StepSeconds(1);
  EXPECT_EQ(parent->particleCount(), 5) << "game time stands still";
  EXPECT_NEAR(parent->cycleTime(), 0, 1e-6);
  // The given 0.6 seconds are applied whatever the time scale, carrying the cycle from 0 past the
  // burst at 0.5.
  parent->Simulate(0.6f);  // continues, children too
  EXPECT_EQ(parent->particleCount(), 12);
  EXPECT_EQ(child->particleCount(), 12);
  parent->Stop();
  parent->Clear();
  EXPECT_EQ(child->particleCount(), 0);

  ParticleSystem* rt = Particles("Realtime");
  rt->realtime = true;
  rt->gameObject()->SetActive(true);
  // The time scale is still 0, so only real time can bring the second burst.
  h_->StepSeconds(0.6);
  EXPECT_EQ(rt->particleCount(), 12) << "real time runs at time scale 0";
  h_->engine().SetTimeScale(1);
}

TEST_F(EffectsTest, TrailsFollowRunOutAndRestart) {
  GameObject* go = CreateGameObject("Mover");
  auto* trail = go->AddComponent<TrailRenderer>();
  trail->time = 0.5f;
  trail->minVertexDistance = 0.1f;
  // Each move of 0.2 is above the minimum distance of 0.1, so each frame can lay a point. At 60
  // frames a second the whole run takes a third of a second, less than the half second a point
  // lives.
  for (int i = 0; i < 20; ++i) {
    go->transform.SetPosition({i * 0.2f, 0});
    h_->Step(1);
  }
  const int moving = trail->pointCount();
  EXPECT_GE(moving, 15);
  // Standing still: no new points, the ribbon shortens to its head.
  h_->StepSeconds(1);
  EXPECT_LE(trail->pointCount(), 2);
  // Switched off while moving: nothing new is laid.
  trail->emitting = false;
  // The loop must outlast the half second of `time`, so that points left from before have also
  // aged away and the count can be exactly zero.
  for (int i = 0; i < 40; ++i) {
    go->transform.SetPosition({5 + i * 0.2f, 0});
    h_->Step(1);
  }
  EXPECT_EQ(trail->pointCount(), 0);
  trail->emitting = true;
  // The object is not moving now, so this point is the ribbon's head and not one laid by distance.
  h_->Step(3);
  EXPECT_GE(trail->pointCount(), 1);
  // Turning the object off and on starts a fresh ribbon.
  go->transform.SetPosition({9, 0});
  h_->Step(1);
  go->SetActive(false);
  // No frame runs between off and on, so the reset belongs to the switching itself and not to
  // points ageing out.
  go->SetActive(true);
  EXPECT_EQ(trail->pointCount(), 0);
}

TEST_F(EffectsTest, CamerasClearByDepthMasksAndScenes) {
  // 320x180, size 0.9: 100 pixels a unit, the world origin at the centre.
  GameObject* back = CreateGameObject("BackCamera");
  auto* bc = back->AddComponent<Camera>();
  // The size is half the view's height: 1.8 units over 180 pixels gives the 100 pixels a unit used
  // below.
  bc->orthographicSize = 0.9f;
  bc->backgroundColor = {1, 0, 0, 1};
  // A mask has one bit for each layer, so 1 << 8 draws layer 8 and nothing else.
  bc->cullingMask = 1 << 8;
  GameObject* front = CreateGameObject("FrontCamera");
  auto* fc = front->AddComponent<Camera>();
  fc->orthographicSize = 0.9f;
  fc->depth = 1;
  // The front camera draws later because of its higher depth, and must leave the colours already
  // there, or the back camera's picture would be lost.
  fc->clearFlags = CameraClear::DepthOnly;
  fc->cullingMask = 1;  // layer 0

  auto sprite = [](const char* name, Vec2 pos, Color c, int layer, int sortingLayer, int order) {
    GameObject* go = CreateGameObject(name);
    go->layer = layer;
    go->transform.SetPosition(pos);
    // The picture is 2 units wide unscaled, so 0.3 makes 0.6 units, and each square reaches 30
    // pixels to either side of its centre.
    go->transform.SetLocalScale({0.3f, 0.3f});  // 60 pixels
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = "sandbox/panel";  // a white square with round corners
    sr->color = c;
    sr->sortingLayer = sortingLayer;
    sr->order = order;
    return sr;
  };
  sprite("BackGreen", {-1.2f, 0}, {0, 1, 0, 1}, 8, 0, 0);   // drawn by the back camera
  sprite("FrontBlue", {1.2f, 0}, {0, 0, 1, 1}, 0, 0, 0);   // drawn by the front camera
  sprite("Masked", {0, 0.5f}, {1, 1, 0, 1}, 9, 0, 0);  // neither camera draws layer 9
  // Overlap: a higher order is on top, a higher sorting layer beats any order.
  sprite("Under", {0, -0.5f}, {0, 1, 1, 1}, 0, 0, 5);
  sprite("Over", {0, -0.5f}, {1, 0, 1, 1}, 0, 1, 0);
  sprite("OverOver", {0.25f, -0.5f}, {1, 1, 1, 1}, 0, 1, 1);
  h_->Step(1);

  EXPECT_EQ(PixelAt(2, 2), 0xFF0000u) << "the back camera's colour; the front one clears nothing";
  // The sprite at x = -1.2 lies 120 pixels left of the centre column 160, on the middle row 90.
  EXPECT_EQ(PixelAt(160 - 120, 90), 0x00FF00u);
  EXPECT_EQ(PixelAt(160 + 120, 90), 0x0000FFu);
  // Pixel rows count downwards while world y points up: y = 0.5 is row 90 - 50 = 40.
  EXPECT_EQ(PixelAt(160, 40), 0xFF0000u) << "layer 9 is in no camera's mask";
  // "Over" covers columns 130 to 190 and "OverOver" 155 to 215, so column 150 shows "Over" against
  // "Under" alone, while at 180 all three overlap.
  EXPECT_EQ(PixelAt(150, 140), 0xFF00FFu) << "the higher sorting layer over the higher order";
  EXPECT_EQ(PixelAt(180, 140), 0xFFFFFFu) << "the higher order within a layer";

  // Without its back camera, the masked layer shows nowhere and the sky is black.
  back->SetActive(false);
  h_->Step(1);
  // The remaining camera clears no colour, so black here also shows that the red of the last frame
  // is not carried over.
  EXPECT_EQ(PixelAt(2, 2), 0u);
  EXPECT_EQ(PixelAt(160 - 120, 90), 0u);
}

TEST_F(EffectsTest, WorldTextIsDrawnWhereItsObjectIs) {
  GameObject* cam = CreateGameObject("Camera");
  auto* c = cam->AddComponent<Camera>();
  c->orthographicSize = 0.9f;
  c->backgroundColor = {0, 0, 0, 1};
  GameObject* label = CreateGameObject("Label");
  // One unit left of the centre is column 60, well inside the left half.
  label->transform.SetPosition({-1, 0});
  auto* t = label->AddComponent<TextMesh>();
  t->text = "88";
  t->size = 0.5f;
  t->color = {1, 1, 1, 1};
  h_->Step(1);
  int w = 0, hh = 0;
  auto px = ReadFramePixels(h_->engine(), &w, &hh);
  // Bright pixels are counted for each half of the frame and not compared with exact glyph shapes,
  // so the test does not depend on which font is installed.
  int left = 0, right = 0;
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < w; ++x)
      if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFF) > 128) (x < w / 2 ? left : right) += 1;
  EXPECT_GT(left, 100);
  EXPECT_EQ(right, 0);
}

}  // namespace
}  // namespace qe
