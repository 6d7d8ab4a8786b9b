// The sandbox scene drawn headless: sprites under two cameras, UI over them, texts in six
// scripts with real glyphs.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/Harness.h"
#include "engine/platform/Platform.h"

namespace qe {
namespace {

TEST(RenderSandbox, WritesAPicture) {
  Screen::Reset();
  HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  o.installers.push_back([](Engine& e) { InstallOffscreen(e, 1280, 720); });
  Harness h(o);
  ASSERT_TRUE(h.Load("Sandbox"));
  h.Step(20);
  const std::string out = (std::filesystem::temp_directory_path() / "sandbox.png").string();
  ASSERT_TRUE(WriteScreenshot(h.engine(), out));
}

}  // namespace
}  // namespace qe
