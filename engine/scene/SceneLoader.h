#pragma once
// The scene loads and unloads of one engine (the engine owns one; game code uses
// SceneManager). Loads compile through the template cache, possibly on a worker thread, and
// create their objects on the main thread at the start of a frame.
//
// Invariants: a pending load's scene id is 0 once that scene was unloaded before it was
// created; a load waits while a scene of the same name is still being unloaded; an unload is
// done (and its record dropped) from the frame after its objects are gone.
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Math.h"
#include "engine/scene/SceneTemplate.h"

namespace qe {

class Engine;
class GameObject;

class SceneLoader {
 public:
  SceneLoader(Engine& engine, std::string assetsDir);
  ~SceneLoader();
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  bool Load(std::string_view name, LoadSceneMode mode);
  AsyncOperation LoadAsync(std::string_view name, LoadSceneMode mode);
  AsyncOperation Unload(uint32_t sceneId);
  GameObject* InstantiatePrefab(std::string_view prefab, Vec2 pos, float rot, GameObject* parent);

  // Start of frame: finished unloads report done, ready loads create and wake their objects.
  void CompletePending();
  // End of frame, after the destroys: systems hear of unloaded scenes whose objects are gone.
  void AfterDestroys();
  // Shutdown: waits for compiles still running on a worker.
  void WaitForWorkers();

  TemplateCache& templates() { return templates_; }
  const std::string& lastError() const { return lastError_; }

 private:
  struct PendingLoad {
    uint32_t sceneId = 0;
    std::string name;
    std::shared_ptr<const SceneTemplate> tmpl;
    std::future<std::shared_ptr<const SceneTemplate>> future;
    std::shared_ptr<AsyncOperation::State> op;
    int64_t readyFrame = 0;  // deterministic background loads complete at this frame
    bool async = false;
  };
  void DropScene(uint32_t sceneId);

  Engine& engine_;
  TemplateCache templates_;
  std::vector<std::unique_ptr<PendingLoad>> pendingLoads_;
  std::vector<std::pair<uint32_t, std::shared_ptr<AsyncOperation::State>>> pendingUnloads_;
  std::string lastError_;
};

}  // namespace qe
