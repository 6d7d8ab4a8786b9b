// scenecheck: validates every scene, prefab and animation file under an assets folder; --format
// rewrites scenes and prefabs in the canonical layout. Exit 1 when a file is faulty (each fault
// printed on its own line).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/GameTypes.h"
#include "engine/anim/Animator.h"
#include "engine/scene/SceneTemplate.h"

namespace fs = std::filesystem;

// Loading is the validation: a file counts as faulty when the cache or LoadAnimController fails to
// return a result for it, and the walk goes on, so one run reports every faulty file.
int main(int argc, char** argv) {
  std::string assets = "assets";
  bool format = false;
  for (int i = 1; i < argc; ++i) {
    // Anything that is not --format is taken as the assets folder, and the last such argument
    // wins.
    const std::string a = argv[i];
    if (a == "--format") format = true;
    else assets = a;
  }
  RegisterGameTypes();
  qe::TemplateCache cache(assets);
  int faults = 0, files = 0;
  for (const char* kind : {"scenes", "prefabs"}) {
    const fs::path dir = fs::path(assets) / kind;
    // A missing folder is not a fault; its kind adds nothing to the counts.
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      ++files;
      // The cache takes names relative to the kind's folder, without extension and with forward
      // slashes: scenes/a/b.json becomes "a/b".
      std::string name = fs::relative(entry.path(), dir).replace_extension().generic_string();
      std::string error;
      const bool ok = std::string(kind) == "scenes" ? cache.Scene(name, &error) != nullptr
                                                     : cache.Prefab(name, &error) != nullptr;
      if (!ok) {
        std::printf("%s/%s\n", kind, error.c_str());
        ++faults;
        // A faulty file is never reformatted.
        continue;
      }
      if (format) {
        // Binary mode on both sides keeps line endings as they are, so the comparison below sees
        // the real bytes and a file already in canonical layout is not written.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string out;
        if (qe::FormatSceneText(ss.str(), out) && out != ss.str()) std::ofstream(entry.path(), std::ios::binary) << out;
      }
    }
  }
  const fs::path animations = fs::path(assets) / "animations";
  if (fs::exists(animations))
    for (const auto& entry : fs::recursive_directory_iterator(animations)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      ++files;
      const std::string name = fs::relative(entry.path(), animations).replace_extension().generic_string();
      std::string error;
      if (!qe::LoadAnimController(assets, name, &error)) {
        std::printf("%s\n", error.c_str());
        ++faults;
      }
    }
  std::printf("%d files, %d faulty\n", files, faults);
  return faults ? 1 : 0;
}
