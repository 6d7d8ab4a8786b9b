// The menu scene's backdrops: one per stage and the menu, each covering the view at any window
// shape, drawn by their own camera behind everything.
#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/level/BackdropFit.h"
#include "game/level/Background.h"

namespace {

// A window size in pixels and the uniform scale the backdrop should end up with.
struct Case {
  int w, h;
  float scale;
};

// At orthographic size 5 the view is 10 units high, so 2560x1080 shows about 23.70 units across;
// divided by 17.77 that gives a scale of about 1.334. At 1024x768 the view is only 13.33 units
// wide, yet the scale stays 1 because the fit never shrinks.
TEST(Backdrop, CoversTheViewAtEveryWindowShapeAndNeverShrinks) {
  RegisterGameTypes();
  for (const Case c : {Case{1280, 720, 1.0f}, Case{1024, 768, 1.0f}, Case{2560, 1080, 2560.0f / 1080 * 10 / 17.77f},
                       Case{800, 1200, 1.0f}, Case{1000, 200, 5.0f * 10 / 17.77f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Screen is static state shared by all tests, so each case starts from a reset, and one more
    // after the loop keeps the last window size from reaching later tests.
    qe::Screen::Reset();
    qe::Screen::Set(c.w, c.h, 96);
    qe::HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    qe::Harness h(o);
    qe::GameObject* cam = qe::CreateGameObject("Cam");
    cam->AddComponent<qe::Camera>()->orthographicSize = 5;
    qe::GameObject* back = qe::CreateGameObject("Back");
    back->AddComponent<qe::SpriteRenderer>()->sprite = "backdrops/menu";
    auto* fit = back->AddComponent<BackdropFit>();
    fit->camera = cam;
    h.Step(1);
    EXPECT_NEAR(back->transform.localScale().x, c.scale, 1e-4);
    EXPECT_NEAR(back->transform.localScale().y, c.scale, 1e-4);
  }
  qe::Screen::Reset();
}

TEST(Backdrop, TheMenuSceneHoldsTheMenuAndEveryStageBackdropAndShowsOne) {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  qe::Harness h(o);
  ASSERT_TRUE(h.Load("Menu"));
  h.Step(2);
  Background* bg = Background::instance.get();
  ASSERT_NE(bg, nullptr);
  ASSERT_EQ(bg->backgrounds.size(), 7u);  // the menu, stages 1 to 6 (daily worlds use 1 to 5)
  // The stage number is the index into the list, with 0 for the menu. Every entry is checked after
  // each change, which also proves that the backdrop shown before was turned off.
  for (int stage = 0; stage <= 6; ++stage) {
    Background::Set(stage);
    h.Step(1);
    for (size_t i = 0; i < bg->backgrounds.size(); ++i) {
      qe::GameObject* b = bg->backgrounds[i].get();
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->activeSelf(), int(i) == stage);
      auto* sr = b->GetComponent<qe::SpriteRenderer>();
      ASSERT_NE(sr, nullptr);
      EXPECT_EQ(sr->sprite.name, i == 0 ? "backdrops/menu" : "backdrops/stage" + std::to_string(i));
    }
  }
}

}  // namespace
