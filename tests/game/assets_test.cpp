// Every scene and prefab the game ships compiles, and is in the canonical layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameTypes.h"
#include "engine/scene/SceneTemplate.h"

namespace fs = std::filesystem;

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
      const std::string name = fs::relative(entry.path(), dir).replace_extension().generic_string();
      std::string error;
      const bool ok = std::string(kind) == "scenes" ? cache.Scene(name, &error) != nullptr
                                                     : cache.Prefab(name, &error) != nullptr;
      EXPECT_TRUE(ok) << error;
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
