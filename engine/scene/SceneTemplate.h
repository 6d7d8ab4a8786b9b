#pragma once
// A scene or prefab file compiled into a validated, reference-resolved template. Objects are
// created from templates; the JSON text is parsed once per file and run.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace qe {

class Engine;
class GameObject;

struct TValue {
  const FieldInfo* field = nullptr;
  nlohmann::json value;  // compiled: references are {"$ref": object index}
};

struct TComponent {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<TValue> values;
};

struct TObject {
  std::string name;
  std::string tag;
  int layer = 0;
  bool active = true;
  Vec2 position;
  float rotation = 0;
  Vec2 scale{1, 1};
  int parent = -1;
  std::vector<int> children;
  std::vector<TComponent> components;
  std::string path;  // for messages: "Root/Child"
};

class SceneTemplate {
 public:
  std::string name;
  std::vector<TObject> objects;  // depth-first, file order; a parent comes before its children
  std::vector<int> roots;
};

class TemplateCache {
 public:
  explicit TemplateCache(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}
  // Thread-safe. Null with `error` set ("file: object/path: field: what is wrong").
  std::shared_ptr<const SceneTemplate> Scene(std::string_view name, std::string* error);
  std::shared_ptr<const SceneTemplate> Prefab(std::string_view name, std::string* error);
  bool SceneExists(std::string_view name) const;
  const std::string& assetsDir() const { return assetsDir_; }

  // Compiles one file's text. `label` names the file in messages; prefabs referenced from it
  // come from `cache` (null: a prefab instance is an error).
  static std::shared_ptr<SceneTemplate> Compile(std::string_view label, std::string_view text, bool isPrefab,
                                                TemplateCache* cache, std::string* error);

 private:
  std::shared_ptr<const SceneTemplate> Get(const std::string& kind, std::string_view name, std::string* error,
                                           std::vector<std::string>& stack);
  std::string assetsDir_;
  std::recursive_mutex mutex_;
  std::map<std::string, std::shared_ptr<const SceneTemplate>, std::less<>> cache_;
  std::vector<std::string> compiling_;  // prefab cycle detection
  friend class TemplateCompiler;
};

// Creates a template's objects (inactive, unawakened) in scene `sceneId`, its roots under
// `parent` when given. Returns the created objects in template order.
std::vector<Handle> InstantiateTemplate(Engine& engine, const SceneTemplate& t, uint32_t sceneId, GameObject* parent);

// Rewrites a scene or prefab file in the canonical layout (keys in a fixed order, two-space
// indentation). False if the text is not JSON.
bool FormatSceneText(std::string_view text, std::string& out);

}  // namespace qe
