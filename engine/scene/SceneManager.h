#pragma once
// Scenes by name: assets/scenes/NAME.json, compiled once into a validated template and
// cached; loading creates objects from the template (a reload parses nothing).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace qe {

class GameObject;

// A scene as a value; stays valid (IsValid false) after the scene is gone.
struct Scene {
  uint32_t id = 0;
  bool IsValid() const;
  bool isLoaded() const;  // its objects exist
  std::string name() const;
  std::vector<GameObject*> GetRootGameObjects() const;
  bool operator==(const Scene&) const = default;
};


namespace SceneManager {
// The scene's objects are created at the start of the next frame, before input and Update.
// Single unloads every other scene (kept-alive objects stay). False (and a logged error,
// see LastError) when the scene is missing or faulty: then nothing is created.
bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
// Parses off the main thread, creates on it; the operation is done once the objects exist.
AsyncOperation LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Additive);
// Leaves name look-ups at once, disables and destroys its objects (kept-alive ones excepted);
// done from the next frame.
AsyncOperation UnloadSceneAsync(std::string_view name);
AsyncOperation UnloadSceneAsync(Scene scene);

Scene GetSceneByName(std::string_view name);
Scene GetActiveScene();
bool SetActiveScene(Scene scene);  // where new objects go
int sceneCount();                  // loaded or loading scenes
Scene GetSceneAt(int index);
const std::string& LastError();
}  // namespace SceneManager

}  // namespace qe
