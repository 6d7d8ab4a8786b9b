/*
 * Lists the sprite names a scene uses by walking its JSON and that of the prefabs it names,
 * without creating objects. File and Value call each other, sharing one set of visited files and
 * one of names already found.
 */
#include "engine/scene/ScenePictures.h"

#include <nlohmann/json.hpp>

#include <set>

#include "engine/core/AssetPath.h"
#include "engine/core/FileText.h"

namespace qe {

namespace {

struct Walk {
  const std::string& assets;
  std::set<std::string> files;  // visited, against prefab loops
  std::set<std::string> seen;
  std::vector<std::string> names;

  void File(const std::string& kind, const std::string& name) {
    // Names come from the files themselves, so they are checked before becoming part of a path.
    if (files.size() > 256 || !CheckAssetName(name).empty()) return;
    const std::string path = assets + "/" + kind + "/" + name + ".json";
    if (!files.insert(path).second) return;
    std::string text;
    if (!ReadFileText(path, text)) return;
    // With exceptions off, a malformed file yields a discarded value and is skipped.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_discarded()) Value(doc, 0);
  }

  void Value(const nlohmann::json& v, int depth) {
    if (depth > 64) return;
    if (v.is_array()) {
      for (const auto& x : v) Value(x, depth + 1);
    } else if (v.is_object()) {
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.value().is_string()) {
          const std::string& s = it.value().get_ref<const std::string&>();
          // The set removes repeats while the vector keeps the order of first finding.
          if (it.key() == "sprite" && !s.empty() && seen.insert(s).second) names.push_back(s);
          else if (it.key() == "prefab") File("prefabs", s);
        } else {
          Value(it.value(), depth + 1);
        }
      }
    }
  }
};

}  // namespace

std::vector<std::string> ScenePictureNames(const std::string& assetsDir, std::string_view scene) {
  Walk w{assetsDir, {}, {}, {}};
  w.File("scenes", std::string(scene));
  // A member is not moved out implicitly on return, so the move avoids a copy.
  return std::move(w.names);
}

}  // namespace qe
