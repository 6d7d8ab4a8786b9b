// Every scene and prefab the game ships compiles and is in the canonical layout; every
// animation file reads without a fault; the checker finds a faulty animation file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <cstdlib>

#include <sys/wait.h>

#include "app/GameTypes.h"
#include "engine/anim/Animator.h"
#include "engine/scene/SceneTemplate.h"
#include "support/LinkedAssets.h"

namespace fs = std::filesystem;

// Each file is compiled by name through the shared cache, then its raw text is formatted again and
// compared with itself, so a file fails on a compile error or on any byte that differs from the
// canonical layout.
TEST(ShippedAssets, EverySceneAndPrefabCompilesAndIsCanonical) {
  RegisterGameTypes();
  qe::TemplateCache cache(QUILLORY_ASSETS);
  int files = 0;
  for (const char* kind : {"scenes", "prefabs"}) {
    const fs::path dir = fs::path(QUILLORY_ASSETS) / kind;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      ++files;
      // The cache is asked by path relative to the kind's folder, without extension and with
      // forward slashes: prefabs/level/Zebra.json becomes "level/Zebra".
      const std::string name = fs::relative(entry.path(), dir).replace_extension().generic_string();
      std::string error;
      const bool ok = std::string(kind) == "scenes" ? cache.Scene(name, &error) != nullptr
                                                     : cache.Prefab(name, &error) != nullptr;
      EXPECT_TRUE(ok) << error;
      // Binary mode keeps line endings as stored, so the comparison below is byte for byte.
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      std::string canonical;
      ASSERT_TRUE(qe::FormatSceneText(ss.str(), canonical)) << entry.path();
      EXPECT_EQ(ss.str(), canonical) << entry.path().filename() << " is not in the canonical layout: run scenecheck --format";
    }
  }
  RecordProperty("files", files);
}

TEST(ShippedAssets, EveryAnimationFileReadsWithoutAFault) {
  RegisterGameTypes();
  const fs::path dir = fs::path(QUILLORY_ASSETS) / "animations";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    ++files;
    std::string error;
    EXPECT_NE(qe::LoadAnimController(QUILLORY_ASSETS, fs::relative(entry.path(), dir).replace_extension().generic_string(),
                                     &error),
              nullptr)
        << error;
  }
  // Keeps the test from passing when the folder holds no animation files.
  EXPECT_GT(files, 0);
}

TEST(ShippedAssets, TheCheckerNamesAFaultyAnimationFileAndExitsOne) {
  test_support::LinkedAssets assets;
  // A string stands where "loop" needs a boolean, and the message checked at the end must lead to
  // that exact key.
  assets.Write("animations/Broken.json", R"({"format": 1, "states": [{"name": "A", "loop": "yes"}]})");
  test_support::TempFolder out("quillory-check");
  // Only standard output is captured, so the checker has to report the fault there and not on
  // standard error.
  const std::string cmd = std::string(QUILLORY_BINARY_DIR) + "/scenecheck " + assets.path() + " >" + out.File("out");
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code; the code can be read with WEXITSTATUS
  // only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(out.File("out"));
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("animations/Broken.json: states[0]/loop: expected true or false"), std::string::npos) << ss.str();
}
