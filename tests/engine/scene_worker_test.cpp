// Background scene compiles run on a worker thread: they take what they need (the assets
// folder) as values from their own engine, never from whichever engine the main thread is
// running at that moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/Harness.h"
#include "engine/render/Sprite.h"
#include "engine/scene/SceneTemplate.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(SceneWorker, ABackgroundCompileChecksSpritesInItsOwnEnginesAssets) {
  qe::RegisterEngineTypes();
  qe::Sprites::SetFolder("");
  test_support::TempFolder mine("quillory-mine"), other("quillory-other");
  fs::create_directories(mine.File("scenes"));
  fs::create_directories(mine.File("sprites"));
  fs::create_directories(other.File("sprites"));  // the other engine has no such picture
  std::ofstream(mine.File("sprites/dot.svg"))
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)";
  std::ofstream(mine.File("scenes/Pic.json"))
      << R"({"format": 1, "objects": [{"name": "Dot", "components": [{"type": "SpriteRenderer", "sprite": "dot"}]}]})";
  qe::HarnessOptions a;
  a.assetsDir = mine.path();
  qe::Harness h(a);
  qe::HarnessOptions b;
  b.assetsDir = other.path();
  qe::Harness elsewhere(b);  // constructed last: the current engine while the worker compiles
  qe::AsyncOperation op = h.engine().LoadSceneAsync("Pic", qe::LoadSceneMode::Additive);
  // Waits for the worker's compile (or compiles here first): either way, not in the current engine's assets.
  std::string error;
  EXPECT_NE(h.engine().templates().Scene("Pic", &error), nullptr) << error;
  h.engine().Step(3);
  ASSERT_TRUE(op.isDone());
  EXPECT_FALSE(op.failed()) << h.engine().lastSceneError();
  EXPECT_NE(h.engine().FindObject("Dot", false), nullptr);
}

}  // namespace
