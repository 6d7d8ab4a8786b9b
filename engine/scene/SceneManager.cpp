/*
 * A thin front for game code: each call looks up the current engine and forwards to it. With no
 * engine, calls give a neutral answer instead of failing: false, 0, an empty value or a failed
 * operation.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/Engine.h"

namespace qe {

// Asked anew on each call, so no pointer to an old engine is kept.
static Engine* E() { return Engine::Current(); }

bool Scene::IsValid() const { return E() && E()->SceneValid(id); }
bool Scene::isLoaded() const { return E() && E()->SceneLoaded(id); }
std::string Scene::name() const { return E() ? E()->SceneName(id) : std::string(); }
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  return E() ? E()->SceneRoots(id) : std::vector<GameObject*>{};
}

namespace SceneManager {
bool LoadScene(std::string_view name, LoadSceneMode mode) { return E() && E()->LoadScene(name, mode); }
AsyncOperation LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  if (!E()) {
    AsyncOperation op;
    // Already done as well as failed, so code waiting on it does not wait for ever.
    op.state()->done = op.state()->failed = true;
    return op;
  }
  return E()->LoadSceneAsync(name, mode);
}
AsyncOperation UnloadSceneAsync(std::string_view name) {
  // Without an engine the look-up gives id 0, and the overload below returns the failed operation.
  return UnloadSceneAsync(GetSceneByName(name));
}
AsyncOperation UnloadSceneAsync(Scene scene) {
  if (!E()) {
    AsyncOperation op;
    op.state()->done = op.state()->failed = true;
    return op;
  }
  return E()->UnloadSceneAsync(scene.id);
}
Scene GetSceneByName(std::string_view name) { return Scene{E() ? E()->FindScene(name) : 0}; }
Scene GetActiveScene() { return Scene{E() ? E()->activeScene() : 0}; }
bool SetActiveScene(Scene scene) { return E() && E()->SetActiveScene(scene.id); }
int sceneCount() { return E() ? int(E()->SceneIds().size()) : 0; }
Scene GetSceneAt(int index) {
  if (!E()) return {};
  auto ids = E()->SceneIds();
  // The sign is tested before the cast, which would turn -1 into a huge index. Out of range gives
  // the scene with id 0.
  return index >= 0 && size_t(index) < ids.size() ? Scene{ids[size_t(index)]} : Scene{};
}
const std::string& LastError() {
  // Static, because a reference to it is returned.
  static const std::string none;
  return E() ? E()->lastSceneError() : none;
}
}  // namespace SceneManager

}  // namespace qe
