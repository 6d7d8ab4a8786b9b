// Every picture the shipped scenes, prefabs and animations ask for is there, and every SVG the
// game ships loads and carries no text (words are drawn as paths); animals are not cut off at
// the edge of their picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "app/GameTypes.h"
#include "engine/render/Sprite.h"
#include "engine/scene/SceneTemplate.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<fs::path> JsonFiles(const char* kind) {
  std::vector<fs::path> out;
  const fs::path dir = fs::path(QUILLORY_ASSETS) / kind;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
  return out;
}

// Every string of a document that names a picture by its folder ("ui/coin", "level/owl"),
// whatever field or nesting holds it; prefab names ("level/Owl") are not pictures.
std::vector<std::string> PictureNames(const nlohmann::json& doc) {
  static const std::regex kPicture("^(ui|level|backdrops|stages|decor|trails|wheel|awards|sandbox)/[A-Za-z0-9_]+$");
  std::vector<std::string> out;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& v) {
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      if (std::regex_match(s, kPicture) && !fs::exists(fs::path(QUILLORY_ASSETS) / "prefabs" / (s + ".json")))
        out.push_back(s);
    } else if (v.is_array() || v.is_object()) {
      for (const auto& c : v) walk(c);
    }
  };
  walk(doc);
  return out;
}

struct SpriteFolder {
  SpriteFolder() { qe::Sprites::SetFolder((fs::path(QUILLORY_ASSETS) / "sprites").string()); }
  ~SpriteFolder() { qe::Sprites::SetFolder(""); }
};

}  // namespace

TEST(SpriteNames, EveryPictureAskedForBySceneOrPrefabOrAnimationExists) {
  RegisterGameTypes();
  SpriteFolder folder;
  // The scene compiler checks sprite fields it knows of ...
  qe::TemplateCache cache(QUILLORY_ASSETS);
  for (const char* kind : {"scenes", "prefabs"})
    for (const fs::path& p : JsonFiles(kind)) {
      const std::string name = fs::relative(p, fs::path(QUILLORY_ASSETS) / kind).replace_extension().generic_string();
      std::string error;
      const bool ok = std::string(kind) == "scenes" ? cache.Scene(name, &error) != nullptr
                                                     : cache.Prefab(name, &error) != nullptr;
      EXPECT_TRUE(ok) << error;
    }
  // ... and every picture name anywhere in scenes, prefabs and animation clips must exist too
  // (clip keys, nested tables, lists of sprites).
  int names = 0;
  std::set<std::string> asked;
  for (const char* kind : {"scenes", "prefabs", "animations"})
    for (const fs::path& p : JsonFiles(kind)) {
      const auto doc = nlohmann::json::parse(ReadText(p), nullptr, false);
      ASSERT_FALSE(doc.is_discarded()) << p;
      for (const std::string& s : PictureNames(doc)) {
        ++names;
        asked.insert(s);
        EXPECT_TRUE(qe::Sprites::Exists(s)) << p.filename().string() << " asks for the missing picture " << s;
      }
    }
  // The walk sees the pictures it must see (a broken walk would pass on nothing).
  for (const char* must : {"level/elephant_awake", "level/owl_fly", "backdrops/stage6", "decor/hat_witch", "level/item_stage7"})
    EXPECT_TRUE(asked.count(must)) << must << " is no longer asked for by any scene, prefab or clip";
  RecordProperty("names", names);
}

TEST(SpriteNames, TheWalkFindsPicturesInAnyNestingButNotPrefabs) {
  const auto doc = nlohmann::json::parse(R"({"a": [{"b": {"sprite": "ui/nothing_here"}}, [0, "level/gone"]],
    "prefab": "level/Owl", "text": "level up", "path": "Sprite"})");
  EXPECT_EQ(PictureNames(doc), (std::vector<std::string>{"ui/nothing_here", "level/gone"}));
}

TEST(SpriteNames, EveryShippedSvgLoadsAndDrawsItsWordsAsPaths) {
  SpriteFolder folder;
  const fs::path dir = fs::path(QUILLORY_ASSETS) / "sprites";
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".svg") continue;
    ++files;
    const std::string name = fs::relative(e.path(), dir).replace_extension().generic_string();
    const qe::SpriteInfo* info = qe::Sprites::Info(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_GT(info->width, 0) << name;
    EXPECT_EQ(ReadText(e.path()).find("<text"), std::string::npos) << name << " has a <text> element";
  }
  EXPECT_GT(files, 150);
}

// A shape past the picture's edge is cut flat on screen (an ear, a wing tip): every animal pose
// and stage item leaves a clear border all round.
TEST(SpriteNames, AnimalsAndItemsStayInsideTheirPicture) {
  SpriteFolder folder;
  static const std::regex kWhole("^(owl|penguin|elephant|giraffe|zebra|pig|cow|item_stage)[a-z0-9_]*$");
  const fs::path dir = fs::path(QUILLORY_ASSETS) / "sprites" / "level";
  int checked = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() != ".svg" || !std::regex_match(stem, kWhole)) continue;
    const std::string name = "level/" + stem;
    const qe::SpriteInfo* info = qe::Sprites::Info(name);
    ASSERT_NE(info, nullptr) << name;
    auto raster = qe::Sprites::Rasterise(name, qe::Sprites::BucketFor(float(std::max(info->width, info->height))));
    ASSERT_NE(raster, nullptr) << name;
    SDL_Surface* s = raster->surface();
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    const auto alpha = [&](int x, int y) {
      Uint8 r, g, b, a;
      SDL_GetRGBA(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b, &a);
      return a;
    };
    int touching = 0;
    for (int x = 0; x < s->w; ++x) touching += (alpha(x, 0) > 0) + (alpha(x, s->h - 1) > 0);
    for (int y = 0; y < s->h; ++y) touching += (alpha(0, y) > 0) + (alpha(s->w - 1, y) > 0);
    EXPECT_EQ(touching, 0) << name << " is cut off at its edge";
    ++checked;
  }
  EXPECT_GT(checked, 20);
}
